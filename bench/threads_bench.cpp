// Every command that runs on worker threads, with one thread and with N (the
// processors the bench may run on, unless --threads=N), side by side, each at
// a small, a middle and a large size: CORRELATIONS and FACTOR_ANALYSIS on
// 2,000, 400,000 and 1,000,000 cases of 15 or 16 variables and CORRELATIONS
// on 100,000 cases of 50 and 200, CLUSTER's PAM on 300 to 1,500 objects,
// MINISSA's two solutions on 50 to 4,000 points, and SORTDATA on 10,000 to
// 1,000,000 records. Each row runs the whole command from its statements, in
// pairs (one thread, then N; the next round the other way round, so that a
// drift in the machine's load touches both alike), and prints the medians of
// the wall clock and of the processor time of the whole process, and their
// ratio N / 1: above 1, the threads only cost.
//
//   bench_threads_bench [--threads=N] [--rounds=R] [NAME ...]
//
// NAME picks rows whose label starts with it (e.g. CORRELATIONS).
#include "bench_support.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/sort/sort_data.h"
#include "descriptive/correlations/correlations.h"
#include "factor/factor_analysis/factor_analysis.h"
#include "platform/os/workers.h"
#include "scaling/cluster/cluster.h"
#include "scaling/minissa/minissa.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace kalv;

// Set in main after rows() has built its closures. They read it only when they run, so nothing may
// call prepare or run before that. Names are appended directly, so it has to end in a slash.
std::string directory;

// ---- the inputs -------------------------------------------------------------------

void write_survey(const std::string& name, int cases) {
    std::ofstream(directory + name + ".dic", std::ios::binary) << bench::survey_dictionary_text(false);
    bench::write_survey_data(directory + name + ".dat", cases, bench::survey_value);
}

// `variables` D fields of 8 columns from two factors, about 3% missing (99).
void write_wide(const std::string& name, int cases, int variables) {
    std::string dictionary = core::format_dictionary_header_record(0) + "\r\n";
    for (int v = 1; v <= variables; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = "Item " + std::to_string(v);
        variable.id = "BEN";
        variable.type = 'D';
        variable.loc = 8 * (v - 1) + 1;
        variable.width = 8;
        // Declares 99 as the missing-data code, the same value the data loop writes for about 3%
        // of the fields.
        variable.md1 = 99;
        dictionary += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    std::ofstream(directory + name + ".dic", std::ios::binary) << dictionary;
    std::ofstream data(directory + name + ".dat", std::ios::binary);
    // The fixed seed repeats the same sequence on each run, so timings of different runs are of
    // the same data.
    std::mt19937_64 random(20261215u);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::string line;
    char field[32];
    for (int c = 0; c < cases; ++c) {
        const double f1 = 4 * uniform(random);
        const double f2 = 4 * uniform(random);
        line.clear();
        for (int v = 1; v <= variables; ++v) {
            // Even variables follow f1 and odd ones f2, scaled by 1 to 3, plus noise below 2: V4
            // is 2 * f1 + noise and V3 is f2 + noise. Real values stay at or below 14, so none can
            // be mistaken for the missing code 99.
            const double value = uniform(random) < 0.03 ? 99.0 : (v % 2 == 0 ? f1 : f2) * (1 + v % 3) + 2 * uniform(random);
            std::snprintf(field, sizeof field, "%8.2f", value);
            line += field;
        }
        line += "\r\n";
        data << line;
    }
}

// Objects from ten groups in four variables, as a matrix of measurements.
void write_objects(const std::string& name, int objects) {
    std::mt19937_64 random(20261216u);
    std::normal_distribution<double> centre(0.0, 4.0);
    std::normal_distribution<double> spread(0.0, 1.0);
    // Ten groups times four variables. The centres are all drawn before the first object, and they
    // spread four times as wide as the objects around them.
    std::vector<double> centres(40);
    for (double& c : centres) c = centre(random);
    std::ofstream out(directory + name, std::ios::binary);
    out << "MATRIX,1\r\nTITLE,Objects\r\nNAMES,V1 A,V2 B,V3 C,V4 D\r\n";
    char value[32];
    for (int i = 1; i <= objects; ++i) {
        out << "V" << i << " O" << i;
        for (int v = 0; v < 4; ++v) {
            // The group is the last digit of the object's number: object 23 belongs to group 3 and
            // takes centres 12 to 15.
            std::snprintf(value, sizeof value, "%.3f", centres[static_cast<std::size_t>((i % 10) * 4 + v)] + spread(random));
            out << ',' << value;
        }
        out << "\r\n";
    }
}

// The distances of points in the unit square times a random error.
void write_points(const std::string& name, int points) {
    // The number of points goes into the seed, so each size has its own configuration and a larger
    // one isn't just a smaller one extended.
    std::mt19937_64 random(20261217u + static_cast<unsigned>(points));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    // All coordinates are kept, since each row needs those of every earlier point.
    std::vector<double> x(static_cast<std::size_t>(points)), y(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
        x[static_cast<std::size_t>(i)] = uniform(random);
        y[static_cast<std::size_t>(i)] = uniform(random);
    }
    std::ofstream out(directory + name, std::ios::binary);
    out << "MATRIX,1\r\nTITLE,Points\r\nNAMES";
    for (int i = 1; i <= points; ++i) out << ",V" << i << " P" << i;
    out << "\r\n";
    char value[32];
    // Writes the lower triangle with a zero diagonal: the third point's row holds two distances
    // and then 0. The work and the file grow with the square of the points, to 7,998,000 distances
    // for 4,000 points.
    for (int i = 0; i < points; ++i) {
        out << "V" << i + 1 << " P" << i + 1;
        for (int j = 0; j < i; ++j) {
            const double dx = x[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(j)];
            const double dy = y[static_cast<std::size_t>(i)] - y[static_cast<std::size_t>(j)];
            // The error factor runs from 0.8 to 1.2, so a distance of 0.5 is written as 0.4001 to
            // 0.6001. The added 0.0001 keeps two points that nearly coincide from being printed as
            // 0.0000.
            std::snprintf(value, sizeof value, "%.4f", std::sqrt(dx * dx + dy * dy) * (0.8 + 0.4 * uniform(random)) + 0.0001);
            out << ',' << value;
        }
        out << ",0\r\n";
    }
}

// Records of a number key with many repeats, a real key and filler.
void write_records(const std::string& name, int records) {
    std::string dictionary = core::format_dictionary_header_record(0) + "\r\n";
    for (int v = 1; v <= 3; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = "Key " + std::to_string(v);
        variable.id = "BEN";
        variable.type = v == 3 ? 'A' : 'C';
        // The fields lie side by side in columns 1 to 6, 7 to 16 and 17 to 40, matching the widths
        // 6, 10 and 24 in the format of the data loop.
        variable.loc = v == 1 ? 1 : v == 2 ? 7 : 17;
        variable.width = v == 1 ? 6 : v == 2 ? 10 : 24;
        dictionary += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    std::ofstream(directory + name + ".dic", std::ios::binary) << dictionary;
    std::ofstream data(directory + name + ".dat", std::ios::binary);
    std::mt19937_64 random(20261218u);
    char line[64];
    for (int r = 0; r < records; ++r) {
        // The first key has 500 values, so a million records hold about 2,000 of each and the
        // second key has to settle most of the order. The second runs over both signs.
        const int used = std::snprintf(line, sizeof line, "%6d%10lld%024llu\r\n", static_cast<int>(random() % 500),
                                       static_cast<long long>(random() % 2'000'000'000) - 1'000'000'000,
                                       static_cast<unsigned long long>(random() % 1'000'000'000'000ull));
        // Writes by length, since snprintf returns the count without the closing null, which must
        // not get into the data.
        data.write(line, used);
    }
}

// ---- the rows ---------------------------------------------------------------------

struct Row {
    std::string label;
    std::function<void()> run;  // the whole command (or commands)
    // The printed seconds are the sum of all these runs, not the time of one. The ratio is
    // unaffected, as both thread counts use the same number.
    int repeats = 1;            // runs per timing, for the short ones
    std::function<void()> prepare = [] {};  // writes the row's input, once
};

using Files = std::vector<std::pair<std::string, std::string>>;

// The lambda copies the name pointer, lines and files, so it can outlive this call. The global
// directory is not captured but read at each run, which lets rows() be built before the directory
// exists.
std::function<void()> command(const char* name, std::vector<std::string> lines, Files files, void (*entry)()) {
    return [=] { bench::run_batch_command(directory, name, lines, files, entry); };
}

Files survey(const std::string& name) { return {{"DICTIN", name + ".dic"}, {"DATAIN", name + ".dat"}}; }

// 1500 as "1,500", for the labels.
std::string with_separators(int value) {
    std::string text = std::to_string(value);
    // Works from the right, so an insertion never shifts a place still to be visited: 1000000
    // becomes 1000,000 and then 1,000,000. Numbers of up to three digits skip the loop.
    for (int at = static_cast<int>(text.size()) - 3; at > 0; at -= 3) text.insert(static_cast<std::size_t>(at), ",");
    return text;
}

// Writes an input once, whichever rows need it.
std::function<void()> once(std::function<void()> write) {
    // The flag is shared because copying a std::function copies its captures: with a plain bool,
    // each row would hold its own and write the input again. It is set after the write, so a write
    // that throws doesn't count as done.
    auto done = std::make_shared<bool>(false);
    return [write, done] {
        if (*done) return;
        write();
        *done = true;
    };
}

std::vector<Row> rows() {
    const auto correlations = descriptive::run_correlations_command;
    const auto factor = factor::run_factor_analysis_command;
    const auto cluster = scaling::run_cluster_command;
    const auto minissa = scaling::run_minissa_command;
    // FACTOR_ANALYSIS gets an empty second line and a closing END, which the CORRELATIONS
    // statements do without.
    const auto factor_lines = [](const char* variables) {
        return std::vector<std::string>{"Bench", "", std::string("VARS=") + variables, "END"};
    };
    // The name is captured as a pointer, which is good only because the callers pass string
    // literals.
    const auto surveys = [](const char* name, int cases) { return once([=] { write_survey(name, cases); }); };
    const auto million = surveys("million", 1'000'000);
    const auto fourth = surveys("fourth", 400'000);
    const auto few = surveys("few", 2'000);
    // Two rows share this input, pairwise and case-wise deletion of the same file, so once writes
    // it a single time.
    const auto wide = once([] { write_wide("wide", 100'000, 200); });
    const auto middle = once([] { write_wide("middle", 100'000, 50); });
    // In each row the name given to survey() has to be the one its prepare function writes, here
    // "few" in both places. A mismatch would leave the command without its input when only that
    // row is picked.
    std::vector<Row> rows = {
        {"CORRELATIONS 2,000 x 16 (20 runs)", command("CORRELATIONS", {"Bench", "VARS=V1-V16"}, survey("few"), correlations),
         20, few},
        {"CORRELATIONS 400,000 x 16", command("CORRELATIONS", {"Bench", "VARS=V1-V16"}, survey("fourth"), correlations), 1,
         fourth},
        {"CORRELATIONS 1,000,000 x 16", command("CORRELATIONS", {"Bench", "VARS=V1-V16"}, survey("million"), correlations),
         1, million},
        {"CORRELATIONS 100,000 x 50", command("CORRELATIONS", {"Bench", "VARS=1-50"}, survey("middle"), correlations), 1,
         middle},
        {"CORRELATIONS 100,000 x 200", command("CORRELATIONS", {"Bench", "VARS=1-200"}, survey("wide"), correlations), 1,
         wide},
        {"CORRELATIONS 100,000 x 200 case-wise",
         command("CORRELATIONS", {"Bench", "VARS=1-200 DELETE=CASE"}, survey("wide"), correlations), 1, wide},
        {"FACTOR_ANALYSIS 2,000 x 16 (20 runs)", command("FACTOR_ANALYSIS", factor_lines("V1-V16"), survey("few"), factor),
         20, few},
        {"FACTOR_ANALYSIS 400,000 x 15", command("FACTOR_ANALYSIS", factor_lines("V1-V15"), survey("fourth"), factor), 1,
         fourth},
        {"FACTOR_ANALYSIS 1,000,000 x 16", command("FACTOR_ANALYSIS", factor_lines("V1-V16"), survey("million"), factor),
         1, million},
    };
    // The file name carries the size, so the three inputs can lie in one directory. The two
    // smaller sizes run 5 times per timing, the largest once.
    for (const int objects : {300, 800, 1'500}) {
        const std::string file = "objects" + std::to_string(objects) + ".mat";
        rows.push_back({"CLUSTER PAM " + with_separators(objects) + " objects",
                        command("CLUSTER", {"Bench", "MATRIX=1 TYPE=PAM MINC=2 MAXC=3 VARS=V1-V4"}, {{"MATIN", file}},
                                cluster),
                        objects < 1'000 ? 5 : 1, once([=] { write_objects(file, objects); })});
    }
    // Two solutions, as a user compares them: a metric one and a local one
    // in city-block distances.
    for (const int points : {50, 300, 900, 2'000, 4'000}) {
        const std::string file = "points" + std::to_string(points) + ".mat";
        const auto metric = command("MINISSA", {"Bench", "M=1 DISS MIND=2 MAXD=2 MAXT=100000"}, {{"MATIN", file}}, minissa);
        const auto local =
            command("MINISSA", {"Bench", "M=1 DISS CITY MONO=LOC MIND=2 MAXD=2 MAXT=100000"}, {{"MATIN", file}}, minissa);
        // The row's time is the sum of both solutions, run one after the other on the same matrix.
        rows.push_back({"MINISSA " + with_separators(points) + " points, two solutions",
                        [=] {
                            metric();
                            local();
                        },
                        points < 100 ? 20 : 1, once([=] { write_points(file, points); })});
    }
    for (const int records : {10'000, 100'000, 1'000'000}) {
        const std::string name = "records" + std::to_string(records);
        // Every run writes the same sorted.dat, which works because main turns on OverwriteFiles.
        // The entry is a lambda without captures, so it converts to the plain function pointer
        // that command() takes.
        rows.push_back({"SORTDATA " + with_separators(records) + " records",
                        command("SORTDATA", {"ID=V1,V2"},
                                {{"DICTIN", name + ".dic"}, {"DATAIN", name + ".dat"}, {"DATAOUT", "sorted.dat"}},
                                [] { core::sort_data_file({}, 0); }),
                        records < 100'000 ? 20 : 1, once([=] { write_records(name, records); })});
    }
    return rows;
}

struct Timing {
    double seconds = 0.0;
    double cpu_seconds = 0.0;
};

// The worker count is set before either clock is read, so changing it isn't timed. The processor
// time is that of the whole process, so with several threads busy it can exceed the wall clock.
Timing time_run(const Row& row, int threads) {
    platform::set_worker_count(threads);
    const double cpu = bench::process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0; run < row.repeats; ++run) row.run();
    Timing timing;
    timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.cpu_seconds = bench::process_cpu_seconds() - cpu;
    return timing;
}

// Takes a copy, so sorting leaves the caller's list in round order. The list must not be empty,
// which holds as rounds is at least 1. For 1, 2, 4 and 9 the result is (2 + 4) / 2 = 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = platform::usable_processors();
    int rounds = 5;
    std::vector<std::string> names;
    for (int a = 1; a < argc; ++a) {
        const std::string argument = argv[a];
        long long value = 0;
        // The range is part of the condition, so --threads=1 or --threads=300 matches no branch
        // above the last and ends with the usage text and exit code 2. The default from
        // usable_processors doesn't pass this test.
        if (argument.starts_with("--threads=") && bench::parse_count(argument.substr(10), value) && value >= 2 &&
            value <= 256) {
            threads = static_cast<int>(value);
        } else if (argument.starts_with("--rounds=") && bench::parse_count(argument.substr(9), value) && value >= 1) {
            rounds = static_cast<int>(value);
        } else if (!argument.starts_with("-")) {
            names.push_back(argument);
        } else {
            std::fprintf(stderr, "usage: %s [--threads=N] [--rounds=R] [NAME ...]\n", argv[0]);
            return 2;
        }
    }
    std::vector<Row> chosen;
    // A name matches from the start of the label and by case: CLUSTER picks its three rows, while
    // PAM picks none. With no names, all rows are taken.
    for (Row& row : rows())
        if (names.empty() || std::any_of(names.begin(), names.end(),
                                         [&](const std::string& name) { return row.label.starts_with(name); }))
            chosen.push_back(std::move(row));

    directory = bench::make_scratch_directory("/tmp/kalv-threads-bench-XXXXXX");
    std::printf("generating the inputs in %s ...\n", directory.c_str());
    // All inputs are written before the first timing, and only for the chosen rows, so a run of
    // one command doesn't wait for the large files of the others.
    for (const Row& row : chosen) row.prepare();
    bench::set_up_batch_session(directory, directory + "bench.lst");
    core::session_settings().OverwriteFiles = true;  // SORTDATA's output, run after run
    // Has to be at least the largest size in rows(), now the 4,000 points of MINISSA; a larger row
    // needs a higher limit here too.
    core::session_settings().MaxMatrixDimension = 4000;  // CLUSTER's objects, MINISSA's points
    core::session_settings().MaxVariables = 4000;

    std::printf("1 thread against %d, %d rounds of pairs alternated; medians of the wall clock and of the\n"
                "processor time of the whole process\n\n",
                threads, rounds);
    std::printf("%-40s %10s %10s %7s %10s %10s\n", "", "1 thread", "N threads", "N / 1", "cpu 1", "cpu N");
    for (const Row& row : chosen) {
        std::vector<double> one, many, one_cpu, many_cpu;
        for (int round = 0; round < rounds; ++round) {
            // Even rounds start with one thread and odd ones with N, so the runs go 1, N, N, 1, 1,
            // N and so on. With an odd number of rounds, one thread goes first once more than N
            // does.
            const bool one_first = round % 2 == 0;
            const Timing first = time_run(row, one_first ? 1 : threads);
            const Timing second = time_run(row, one_first ? threads : 1);
            // Puts the two timings back under their thread counts, whichever ran first, so each
            // list below holds one count only.
            const Timing& single = one_first ? first : second;
            const Timing& multiple = one_first ? second : first;
            one.push_back(single.seconds);
            many.push_back(multiple.seconds);
            one_cpu.push_back(single.cpu_seconds);
            many_cpu.push_back(multiple.cpu_seconds);
        }
        // The ratio of the two medians, not the median of each round's ratio. Medians of 2.0 s and
        // 0.5 s give 0.25, a fourfold gain; only a ratio above 1 adds the remark at the end of the
        // row.
        const double ratio = median(many) / median(one);
        std::printf("%-40s %10.3f %10.3f %7.2f %10.3f %10.3f%s\n", row.label.c_str(), median(one), median(many), ratio,
                    median(one_cpu), median(many_cpu), ratio > 1.0 ? "   slower with threads" : "");
        // Shows each row as soon as it is measured, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    platform::set_worker_count(0);
    // The listing lies in the scratch directory, so it is closed before the directory is removed.
    // A failed removal lands in the error code and leaves the exit code at 0.
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
