// MONANOVA on 100,000 and 200,000 text records of a rating and three factors
// of 3, 4 and 5 levels (additive part-worths plus noise, fixed seed) in
// random order, so that the command sorts them through "-ZRX02". Beside it: a
// bare read_case pass over the same file, the sort alone, the analysis of the
// sorted file and the iteration per pass. Prints the times, the ratios to the
// bare pass, the growth from 100,000 to 200,000 records and the peak memory.
#include "bench_support.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/dictionary/dictionary_records.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/sort/sort_data.h"
#include "scaling/monanova/monanova.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kalv;

// Times the command and its parts on one generated file per size and keeps the least time of three
// rounds for each. The scratch directory gets its dictionary and data first, then the batch
// session puts its listing there, and the rounds start. Within a round the sort has to come before
// the last two measurements, because both read the sorted.dat it leaves. The level counts here
// drive the generator and the design, and the VARS list of the run file repeats them.
constexpr int kLevels[] = {3, 4, 5};

// The columns must agree with the record format in generate: the rating fills columns 1-8 with
// three decimals, and the one-digit levels stand in 10, 12 and 14 with a blank before each.
std::string dictionary_text() {
    std::string text = core::format_dictionary_header_record(0) + "\r\n";
    const int locs[] = {1, 10, 12, 14};
    const char* names[] = {"Rating", "Factor A", "Factor B", "Factor C"};
    for (int v = 1; v <= 4; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = names[v - 1];
        variable.id = "BEN";
        variable.type = v == 1 ? 'D' : 'C';
        variable.loc = locs[v - 1];
        variable.width = v == 1 ? 8 : 1;
        variable.ndec = v == 1 ? 3 : 0;
        text += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    return text;
}

// Each level is drawn on its own, so the records follow no factor order and the sort has work to
// do. With the fixed seed the first 100,000 records of the larger file equal the smaller file.
void generate(const std::string& directory, int records) {
    std::ofstream(directory + "bench.dic", std::ios::binary) << dictionary_text();
    std::mt19937_64 random(20261214);
    std::normal_distribution<double> noise(0.0, 0.5);
    // The shorter rows are filled up with zeros that are never read, since a level stays within
    // its factor's count. Levels 1, 1 and 1 give 5.0 - 1.0 - 0.6 - 1.2 = 2.2 before the noise.
    const double worth[3][5] = {{-1.0, 0.2, 0.8}, {-0.6, -0.2, 0.3, 0.5}, {-1.2, -0.4, 0.1, 0.6, 0.9}};
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(records));
    char line[32];
    for (int r = 0; r < records; ++r) {
        int level[3];
        double rating = 5.0;
        for (int k = 0; k < 3; ++k) {
            level[k] = static_cast<int>(random() % static_cast<std::uint64_t>(kLevels[k])) + 1;
            rating += worth[k][level[k] - 1];
        }
        rating += noise(random);
        std::snprintf(line, sizeof line, "%8.3f %d %d %d\r\n", rating, level[0], level[1], level[2]);
        lines.emplace_back(line);
    }
    std::ofstream out(directory + "bench.dat", std::ios::binary);
    for (const std::string& l : lines) out << l;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bare_pass(const std::string& directory) {
    bench::assign_input(directory + "bench.dic", directory + "bench.dat");
    std::vector<int> list = {1, 2, 3, 4};
    int count = 4;
    int set = 0;
    core::getdic(set, "IN  ", core::kGetdicRealsWithLabels, 0, count, list, core::kReplaceMissingData, 0);
    core::setdic(set);
    // The dictionary work is done by now, so the clock covers the reading loop alone.
    const auto start = std::chrono::steady_clock::now();
    double checksum = 0;
    for (int end = 0;;) {
        core::read_case(set, end);
        // Tested before the sum, so that no value is taken once the end is reported.
        if (end != 0) break;
        checksum += core::case_values().real(1);
    }
    const double seconds = seconds_since(start);
    // Uses the sum, so that the compiler cannot drop the work behind it.
    benchmark::DoNotOptimize(checksum);
    core::end_data_pass(set, 3);
    return seconds;
}

double sort_alone(const std::string& directory) {
    bench::assign_input(directory + "bench.dic", directory + "bench.dat");
    core::assign_file("DATAOUT", directory + "sorted.dat");
    // Removes the output of the round before, outside the timed part, so that each sort writes a
    // new file.
    std::filesystem::remove(directory + "sorted.dat");
    const auto start = std::chrono::steady_clock::now();
    core::sort_data_file(std::vector<int>{2, 3, 4}, 3);
    return seconds_since(start);
}

// MONANOVA from a run file on `data`; the iteration's passes are counted
// from the listing's stress lines.
double run_command(const std::string& directory, const std::string& data) {
    bench::assign_input(directory + "bench.dic", directory + data);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened below. MAXR lies above the 200,000 records of the larger file.
    std::ofstream(directory + "job.run", std::ios::binary)
        << "Benchmark\r\nVARS=V2:3,V3:4,V4:5 DEPV=1 MAXR=1000000\r\n";
    core::session_state().CurrentCommandName = "MONANOVA";
    // Reader and log start afresh because the command runs six times per size in one process,
    // twice in each round.
    core::reset_statement_reader();
    core::reset_statement_log();
    core::open_statement_unit(core::kMainRunfileUnit, directory + "job.run");
    const auto start = std::chrono::steady_clock::now();
    scaling::run_monanova_command();
    const double seconds = seconds_since(start);
    core::close_statement_unit(core::kMainRunfileUnit);
    // The time of an aborted run means nothing, so the program ends here instead of returning it.
    if (core::aborted()) {
        std::fprintf(stderr, "MONANOVA failed\n");
        std::exit(1);
    }
    return seconds;
}

// The iteration alone on the sorted records, and its number of passes.
double iteration_per_pass(const std::string& directory, int& passes) {
    std::ifstream in(directory + "sorted.dat", std::ios::binary);
    scaling::ConjointDesign design;
    design.reset(kLevels);
    for (std::string line; std::getline(in, line);) {
        // Offsets count from 0, so 9, 11 and 13 are the dictionary's columns 10, 12 and 14. The
        // carriage return that getline leaves at the end lies behind them.
        const std::vector<int> levels = {line[9] - '0', line[11] - '0', line[13] - '0'};
        design.add_record(std::stod(line.substr(0, 8)), levels);
    }
    design.value_order.resize(design.values.size());
    // The order begins as 0, 1, 2 and so on, one entry per record, before it is arranged by the
    // ratings. This too stays outside the clock.
    std::iota(design.value_order.begin(), design.value_order.end(), 0);
    scaling::sort_index_by_values(design.value_order, design.values);
    scaling::MonanovaOptions options;
    // Clears what the command runs before it left in the run status.
    core::run_status() = core::RunStatus{};
    const auto start = std::chrono::steady_clock::now();
    scaling::iterate_monotone_stress(design, options);
    const double seconds = seconds_since(start);
    // The number of passes comes back in the options; 0.6 s in 20 passes would give 0.03 s per
    // pass.
    passes = options.iteration.passes;
    return seconds / passes;
}

// The times start far above any real run, so the first round replaces them through std::min. The
// number of passes is simply overwritten and keeps the last round's value.
struct Figures {
    double bare = 1e9, sort = 1e9, analysis = 1e9, end_to_end = 1e9, iteration = 1e9;
    int passes = 0;
};

Figures measure(int records) {
    // mkdtemp writes the name it makes over the X's, so this must be a writable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/kalv-monanova-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::exit(1);
    const std::string directory = std::string(pattern) + "/";
    generate(directory, records);
    bench::set_up_batch_session(directory, directory + "bench.lst");
    Figures best;
    for (int round = 0; round < 3; ++round) {
        best.bare = std::min(best.bare, bare_pass(directory));
        best.end_to_end = std::min(best.end_to_end, run_command(directory, "bench.dat"));
        best.sort = std::min(best.sort, sort_alone(directory));
        best.analysis = std::min(best.analysis, run_command(directory, "sorted.dat"));
        best.iteration = std::min(best.iteration, iteration_per_pass(directory, best.passes));
    }
    // The listing lies in the scratch directory, so it is closed before the directory goes.
    core::close_print_file();
    std::filesystem::remove_all(directory);
    return best;
}

}  // namespace

int main() {
    const int sizes[] = {100'000, 200'000};
    Figures figures[2];
    for (int i = 0; i < 2; ++i) {
        figures[i] = measure(sizes[i]);
        const Figures& f = figures[i];
        std::printf("%d records (best of 3): bare pass %.3f s, sort %.3f s, analysis of the sorted file %.3f s, "
                    "iteration %.4f s per pass (%d passes), end to end %.3f s (%.1f x the bare pass)\n",
                    sizes[i], f.bare, f.sort, f.analysis, f.iteration, f.passes, f.end_to_end, f.end_to_end / f.bare);
    }
    // Linear cost would give 2.00 and n log n about 2.12 (2 x 17.61 / 16.61), while quadratic cost
    // would come near 4.
    std::printf("doubling the records multiplies the end-to-end time by %.2f (goal: at most 2.8)\n",
                figures[1].end_to_end / figures[0].end_to_end);
    std::printf("peak memory: %ld KiB (goal: below 64 MB)\n", bench::peak_memory_kib());
    return 0;
}
