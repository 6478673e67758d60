// SEARCH on 1,000,000 cases of Y, a weight and 10 predictors of 10 codes
// each, or on CASES cases of PREDICTORS predictors (bench_search_bench
// [CASES [PREDICTORS]], e.g. 2000000 19 or 5000000 8 for files of 21 and 10
// variables). The data pass: a bare pass of the case reader with SEARCH's
// GETDIC flags, missing-data option and record layout, against
// read_search_data (MEANS) writing the real case file; best of 3 of each in
// cases per second, their ratio, the allocations per case and the peak
// memory. Then the whole command (MEANS, no trace, MAX=50) in one run: the
// data pass, one plain sequential read of the case file, and each split's
// pass over it.
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "regression/search/search.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kalv;

using bench::allocation_count;

// Times the SEARCH command on generated data in two ways: repeated passes that compare the bare
// case reader with read_search_data, and then one run of the whole command split into phases. main
// fixes the counts first, since the files, the record layout and the checks all depend on them,
// then generates the files and sets up the session. data_pass and whole_command both begin with
// start_command and work on the one shared search state, so each ends its input set and closes the
// case file before it returns. A failed check ends the program.
int case_count = 1'000'000;
int predictor_count = 10;
int variable_count = predictor_count + 2;  // V1 Y, V2 weight, then the predictors

std::string directory;

// Hashes the case and variable numbers with no state kept between calls, so a value does not
// depend on the order of generation and each run gets the same data. The casts come before the
// products, so overflow wraps as unsigned arithmetic instead of being undefined.
std::uint64_t mix(int case_number, int variable) {
    std::uint64_t x = static_cast<std::uint64_t>(case_number) * 0x9E3779B97F4A7C15ull +
                      static_cast<std::uint64_t>(variable) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    return x;
}

void generate_files() {
    directory = bench::make_scratch_directory("/tmp/kalv-search-bench-XXXXXX");
    std::string dictionary = core::format_dictionary_header_record(0) + "\r\n";
    int loc = 1;
    for (int v = 1; v <= variable_count; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = v == 1 ? "Score" : v == 2 ? "Weight" : "Predictor " + std::to_string(v - 2);
        variable.id = "BEN";
        variable.type = v == 1 ? 'D' : 'C';
        // Fields follow one another without gaps: V1 in columns 1-9, V2 in 10-11, V3 in 12-13. The
        // formats that write the lines below must keep the same widths.
        variable.loc = loc;
        variable.width = v == 1 ? 9 : 2;
        variable.md1 = -99999999;
        variable.md2 = 99999999;
        loc += variable.width;
        dictionary += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    std::ofstream(directory + "bench.dic", std::ios::binary) << dictionary;

    // Y depends on the first three predictors, so that splits have gains.
    std::ofstream data(directory + "bench.dat", std::ios::binary);
    char field[32];
    std::string line;
    for (int c = 1; c <= case_count; ++c) {
        int codes[regression::kSearchMaxPredictors];
        // Variables 1 and 2 of the hash serve the noise and the weight, so predictor p draws from
        // p + 3, its own variable number. The remainder gives codes 0 to 9.
        for (int p = 0; p < predictor_count; ++p) codes[p] = static_cast<int>(mix(c, p + 3) % 10);
        const double noise = static_cast<double>(mix(c, 1) % 10000) / 1000.0;
        const double y = 10.0 + 3.0 * codes[0] + 2.0 * (codes[1] > 4) + codes[2] * codes[2] / 10.0 + noise;
        line.clear();
        // The weight is 1, 2 or 3, never zero. A Y of 22.6 with weight 2 fills the 11 columns as "
        // 22.600 2".
        std::snprintf(field, sizeof field, "%9.3f%2d", y, static_cast<int>(1 + mix(c, 2) % 3));
        line += field;
        for (int p = 0; p < predictor_count; ++p) {
            std::snprintf(field, sizeof field, "%2d", codes[p]);
            line += field;
        }
        line += "\r\n";
        data << line;
    }
    // With the default 10 predictors this reads V=V3-V12.
    const std::string predictors = "V=V3-V" + std::to_string(variable_count) + " CO=9\r\n";
    std::ofstream(directory + "means.run", std::ios::binary)
        << "Search bench\r\nDEP=V1 WT=V2 MIN=25\r\n" << predictors << "END\r\n";
    // Differs from means.run in the options MAX=50 and EXPL=0; whole_command checks for exactly
    // that number of splits.
    std::ofstream(directory + "splits.run", std::ios::binary)
        << "Search bench\r\nDEP=V1 WT=V2 MIN=25 MAX=50 EXPL=0\r\n" << predictors << "END\r\n";
}

// The reader alone, in SEARCH's layout: Y and the weight as reals at 1 and 9,
// the predictors as 4-byte integers from byte 33.
bench::PassResult bare_pass() {
    bench::assign_input(directory + "bench.dic", directory + "bench.dat");
    return bench::bare_reader_pass(variable_count, core::kKeepMissingData, case_count, [](int set) {
        core::updic(set, 1, 8, -1, 'F', 1);
        core::updic(set, 9, 8, -1, 'F', 2);
        // The tenth predictor, p = 9, is variable 12 and goes to byte 33 + 36 = 69. Nothing is
        // placed in bytes 17 to 32.
        for (int p = 0; p < predictor_count; ++p) core::updic(set, 33 + 4 * p, 4, 0, 'I', p + 3);
    });
}

// Brings the session to the point where read_search_options can run. The passes share one process,
// so the statement reader and log are reset each time to drop what the last pass left. The caller
// closes the run file unit when it is done.
void start_command(const std::string& run_file) {
    bench::assign_input(directory + "bench.dic", directory + "bench.dat");
    core::session_state().CurrentCommandName = "SEARCH";
    core::reset_statement_reader();
    core::reset_statement_log();
    core::set_statement_log_command_line("SEARCH DICTIN=bench.dic DATAIN=bench.dat");
    core::begin_command_statement_log();
    if (!core::open_statement_unit(core::kMainRunfileUnit, directory + run_file)) {
        std::fprintf(stderr, "no run file %s\n", run_file.c_str());
        std::exit(1);
    }
}

void fail_unless(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

// read_search_data alone, after the options.
bench::PassResult data_pass() {
    start_command("means.run");
    regression::SearchState& state = regression::search_state();
    regression::read_search_options();
    fail_unless(!core::aborted(), "SEARCH options");
    regression::allocate_search_arrays();
    // Taken after the options and the arrays, so that the difference below counts only what
    // read_search_data allocates.
    const std::size_t allocations = allocation_count;
    const auto start = std::chrono::steady_clock::now();
    regression::read_search_data();
    bench::PassResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cases = case_count;
    result.allocations = allocation_count - allocations;
    // A pass that dropped cases would look faster than it is, so the count must match the
    // generated file exactly.
    fail_unless(!core::aborted() && state.CasesAccepted == case_count, "SEARCH data pass");
    core::close_statement_unit(core::kMainRunfileUnit);
    // The search state outlives this pass. The set is ended while its number is still known, and
    // only then is the number cleared for the next pass.
    core::end_data_pass(state.InputSet, 3);
    state.InputSet = 0;
    state.CaseFile.close();
    return result;
}

// The whole command's phases, timed in one run.
struct CommandResult {
    double data_pass = 0.0;
    double plain_read = 0.0;
    // Copied from the state's SplitSeconds, so these times are not taken by the clock in this
    // file.
    std::vector<double> splits;
    double reports = 0.0;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the phases in the command's order, each needing the one before: the options, the arrays,
// the case file from the data pass, the splits over that file, and the reports last.
CommandResult whole_command() {
    start_command("splits.run");
    regression::SearchState& state = regression::search_state();
    CommandResult result;
    regression::read_search_options();
    fail_unless(!core::aborted(), "SEARCH options");
    regression::allocate_search_arrays();
    auto start = std::chrono::steady_clock::now();
    regression::read_search_data();
    result.data_pass = seconds_since(start);
    fail_unless(!core::aborted(), "SEARCH data pass");

    // One plain sequential read of the case file, as each split makes it.
    start = std::chrono::steady_clock::now();
    state.CaseFile.rewind();
    // The sum, handed to DoNotOptimize below, keeps the compiler from dropping the read of each
    // record. Only the first value is touched, so the time is close to that of the reading alone.
    double checksum = 0.0;
    long long records = 0;
    for (const double* record = state.CaseFile.next(); record != nullptr; record = state.CaseFile.next()) {
        checksum += record[0];
        ++records;
    }
    // The loop leaves the file at its end; this puts it back at the first record before the splits
    // start.
    state.CaseFile.rewind();
    result.plain_read = seconds_since(start);
    benchmark::DoNotOptimize(checksum);
    fail_unless(records == case_count, "reading the case file");

    regression::run_search_splits();
    // Must stay equal to the MAX=50 that generate_files writes to splits.run. Fewer splits would
    // mean the data ran out of usable gains and the times describe a shorter run.
    fail_unless(!core::aborted() && state.SplitsMade == 50, "SEARCH splits");
    result.splits = state.SplitSeconds;
    start = std::chrono::steady_clock::now();
    regression::print_search_reports();
    result.reports = seconds_since(start);
    fail_unless(!core::aborted(), "SEARCH reports");
    core::close_statement_unit(core::kMainRunfileUnit);
    core::end_data_pass(state.InputSet, 3);
    state.InputSet = 0;
    state.CaseFile.close();
    return result;
}

// Needs at least one split time: the mean divides by their number, and front and back read the
// sorted copy. For 50 splits the median shown is element 25, the upper of the two middle values,
// not their average.
void print_command_result(const CommandResult& result) {
    std::vector<double> splits = result.splits;
    std::sort(splits.begin(), splits.end());
    double sum = 0.0;
    for (double s : splits) sum += s;
    const double mean = sum / static_cast<double>(splits.size());
    std::printf("\nwhole command (MEANS, MAX=50), one run:\n");
    std::printf("  data pass                 %8.3f s\n", result.data_pass);
    std::printf("  plain read of the file    %8.3f s\n", result.plain_read);
    std::printf("  split passes (%zu)         mean %.3f s, min %.3f, median %.3f, max %.3f\n", splits.size(), mean,
                splits.front(), splits[splits.size() / 2], splits.back());
    // A ratio of 1 would mean that a split costs no more than reading the file once; a mean of
    // 0.06 s against a read of 0.02 s gives 3.00.
    std::printf("  mean split / plain read   %8.2f (largest %.2f)\n", mean / result.plain_read,
                splits.back() / result.plain_read);
    std::printf("  reports                   %8.3f s\n", result.reports);
}

// Allocations per case of a pass.
double per_case(const bench::PassResult& result) {
    // Often a small fraction, hence the six decimals in the table: 500 allocations over 1,000,000
    // cases are 0.000500.
    return static_cast<double>(result.allocations) / static_cast<double>(case_count);
}

// Filled through bench::run_passes while the benchmarks run and read by main afterwards.
bench::PassResult best_bare;
bench::PassResult best_data;

void BM_BarePass(benchmark::State& state) { bench::run_passes(state, best_bare, bare_pass); }
void BM_SearchDataPass(benchmark::State& state) { bench::run_passes(state, best_data, data_pass); }

constexpr int kRepetitions = 3;
BENCHMARK(BM_BarePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_SearchDataPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    // Comes before the arguments are checked because it takes the library's own flags out of argv,
    // leaving CASES and PREDICTORS to be counted by argc.
    benchmark::Initialize(&argc, argv);
    long long cases = case_count;
    long long predictors = predictor_count;
    // parse_count stores into cases and predictors as the test goes from left to right; an
    // argument not given leaves its default in place. The upper limits also keep the casts to int
    // below in range.
    if (argc > 3 || (argc >= 2 && (!bench::parse_count(argv[1], cases) || cases < 10'000 || cases > 20'000'000)) ||
        (argc == 3 && (!bench::parse_count(argv[2], predictors) || predictors < 1 || predictors > regression::kSearchMaxPredictors))) {
        std::fprintf(stderr, "usage: %s [CASES [PREDICTORS]]\n", argv[0]);
        return 2;
    }
    case_count = static_cast<int>(cases);
    predictor_count = static_cast<int>(predictors);
    // The initializer ran with the default count, so the sum has to be made again: 19 predictors
    // give 21 variables.
    variable_count = predictor_count + 2;
    std::printf("generating %d cases x %d variables ...\n", case_count, variable_count);
    generate_files();
    bench::set_up_batch_session(directory, directory + "bench.lst");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-28s %10s %12s %14s\n", "best of 3", "seconds", "cases/s", "allocs/case");
    std::printf("%-28s %10.3f %12.0f %14.6f\n", "bare pass", best_bare.seconds, case_count / best_bare.seconds,
                per_case(best_bare));
    std::printf("%-28s %10.3f %12.0f %14.6f\n", "read_search_data (MEANS)", best_data.seconds,
                case_count / best_data.seconds, per_case(best_data));
    std::printf("ratio data pass / bare pass: %.2f\n", best_data.seconds / best_bare.seconds);
    // Runs once, outside the library's loop, and before the peak memory is read, so that figure
    // covers the splits and reports too.
    print_command_result(whole_command());
    std::printf("peak memory (VmHWM): %ld KiB\n", bench::peak_memory_kib());
    kalv::core::close_print_file();
    // With an error_code the removal reports failure there instead of throwing, so a leftover file
    // cannot change the exit status.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
