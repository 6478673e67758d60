// AGGREGATION of 1,000,000 text records (an ID of 5 characters in 10,000
// sorted subsets, a weight and 10 numeric variables; STATS=(N,MEAN,VAR)
// VARS=V3-V12 WT=2) and MERGE of two sorted files of 1,000,000 records each
// (keys 1 to 1,000,000, every tenth missing from file 2, 5 numeric fields
// each; intersection and union), writing real output files, each against a
// bare pass that reads the same lines and converts the same fields with
// strtod; MERGE also against `cat` of its two inputs into a file (done here
// as cat does it: read and write in 128 KiB blocks) and against the same copy
// made to reach the disk before it is closed, as MERGE's output is ("cat +
// fsync"). Prints cases per second, the ratio to the bare pass (and MERGE's
// to both copies), allocations per case, the best wall and processor times
// and peak memory.
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "datamgmt/aggregation/aggregation.h"
#include "datamgmt/merge/merge.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace kalv;
using bench::allocation_count;

// Generates record files in a scratch directory, runs the two commands and plain loops over the
// same data as registered benchmarks, and prints comparison tables. main sets `directory` and
// writes the inputs first, since the passes build their paths from it. A BM_ function hands a pass
// to bench::run_passes, which keeps the fastest result in `best` under a text label. print_summary
// then looks these labels up, so it has to follow the benchmark run, and it runs the commands
// again on tiny files to separate fixed allocations from those per case.
constexpr int kCases = 1'000'000;
// Cases 0 to 99 share ID 00000, cases 100 to 199 ID 00001, and so on up to 09999, which still fits
// the five digits of the ID.
constexpr int kSubsetSize = 100;      // 10,000 subsets
constexpr int kAggregated = 10;       // V3-V12
constexpr int kMergeFields = 5;       // per file
// The longest value, -10000.00, takes 9 characters, so a field of 10 keeps at least one blank in
// front. The bare passes depend on that blank: strtod stops there instead of running on into the
// next field.
constexpr int kFieldWidth = 10;       // numeric fields, a blank in front of every value

// Set once by main and ending in '/', so file names are appended to it directly.
std::string directory;

// The width is a minimum, not a limit: a value longer than kFieldWidth would be written in full
// and shift the fields behind it away from the columns named in the dictionary.
std::string numeric_field(double value) {
    char field[32];
    std::snprintf(field, sizeof field, "%*.2f", kFieldWidth, value);
    return field;
}

void write_dictionary(const std::string& path, const std::vector<core::DictionaryVariable>& variables) {
    std::ofstream out(path, std::ios::binary);
    out << core::format_dictionary_header_record(0) << "\r\n";
    for (const core::DictionaryVariable& v : variables) out << core::format_dictionary_variable_record(v) << "\r\n";
}

// `loc` counts columns from 1. Both md1 and md2 lie far above the generated data, whose largest
// magnitude is 10000.00, or 1,000,000 when written in cents.
core::DictionaryVariable variable(int number, char type, int loc, int width, int ndec) {
    core::DictionaryVariable v;
    v.number = number;
    v.ref = number;
    v.type = type;
    v.loc = loc;
    v.width = width;
    v.ndec = ndec;
    v.md1 = 1500000000;
    v.md2 = 1600000000;
    v.id = "BEN";
    v.name = "Variable " + std::to_string(number);
    return v;
}

// ---- the files ----

// V1 the ID (C 5), V2 the weight (D 5), V3-V12 numbers (D 10).
void write_aggregation_files(int cases, const std::string& name) {
    std::vector<core::DictionaryVariable> variables = {variable(1, 'C', 1, 5, 0), variable(2, 'D', 6, 5, 1)};
    // V3 starts at column 11, V4 at 21 and V12 at 101; these columns must agree with the order and
    // widths in which the data loop below appends the fields.
    for (int v = 0; v < kAggregated; ++v) variables.push_back(variable(3 + v, 'D', 11 + kFieldWidth * v, kFieldWidth, 2));
    write_dictionary(directory + name + ".dic", variables);
    std::ofstream out(directory + name + ".dat", std::ios::binary);
    std::string line;
    char head[16];
    for (int c = 0; c < cases; ++c) {
        // The weight cycles through 0.5, 1.0, 1.5 and 2.0. Case 250 has 250 / 100 = 2 and 250 % 4
        // = 2, which gives "00002  1.5". The leading zeros keep the IDs in the same order as text
        // and as numbers.
        std::snprintf(head, sizeof head, "%05d%5.1f", c / kSubsetSize, 0.5 + (c % 4) * 0.5);
        line = head;
        for (int v = 0; v < kAggregated; ++v) line += numeric_field(bench::survey_value(c, v));
        line += "\r\n";
        out << line;
    }
}

// V1 the key (C 7), then 5 numbers, character reals (D) or integers in
// cents (C with 2 decimals); file 2 lacks every tenth key.
void write_merge_files(int cases, const std::string& name, bool second, char type = 'D') {
    std::vector<core::DictionaryVariable> variables = {variable(1, 'C', 1, 7, 0)};
    // The first file holds V2-V6 and the second V7-V11, so the numbers don't clash and merge_once
    // can name each side's variables. The number also feeds survey_value, so the two files differ
    // in their values for the same key.
    const int first = second ? 2 + kMergeFields : 2;
    for (int v = 0; v < kMergeFields; ++v) variables.push_back(variable(first + v, type, 8 + kFieldWidth * v, kFieldWidth, 2));
    write_dictionary(directory + name + ".dic", variables);
    std::ofstream out(directory + name + ".dat", std::ios::binary);
    std::string line;
    char key[16];
    for (int k = 1; k <= cases; ++k) {
        // With 1,000,000 cases this leaves 900,000 records in the second file; with 10 it leaves
        // 9. print_summary repeats this arithmetic in its case counts.
        if (second && k % 10 == 0) continue;
        // Right-aligned in seven columns, the keys ascend as text too, because a blank sorts
        // before a digit; 1,000,000 just fills the width.
        std::snprintf(key, sizeof key, "%7d", k);
        line = key;
        for (int v = 0; v < kMergeFields; ++v) {
            const double value = bench::survey_value(k, first + v);
            if (type == 'C') {
                char field[32];
                // Rounding matters because the product can fall just below the whole number: 0.29
                // * 100 gives 28.999..., which a plain cast would turn into 28.
                std::snprintf(field, sizeof field, "%*lld", kFieldWidth, static_cast<long long>(std::llround(value * 100)));
                line += field;
            } else {
                line += numeric_field(value);
            }
        }
        line += "\r\n";
        out << line;
    }
}

// ---- the passes ----

using bench::PassResult;

void run_command(const std::string& command, const std::vector<std::string>& lines,
                 const std::vector<std::pair<std::string, std::string>>& files, void (*entry)()) {
    // Writes the lines to job.run, runs the entry point and settles the held outputs, all inside
    // the timed span. A command that aborts ends the whole program, so a returned result belongs
    // to a completed run.
    bench::run_batch_command(directory, command, lines, files, entry);
}

PassResult timed(const std::function<void()>& pass) { return bench::timed_pass(pass); }

// `name` selects the input pair, while the output names stay the same, so later passes meet the
// files of earlier ones; main sets OverwriteFiles before the first pass.
PassResult aggregate_once(const std::string& name) {
    return timed([&] {
        run_command("AGGREGATION", {"", "IDVARS=V1 WT=2", "STATS=(N,MEAN,VAR) VARS=V3-V12", "END"},
                    {{"DICTIN", name + ".dic"}, {"DATAIN", name + ".dat"}, {"DICTOUT", "agg.dic"}, {"DATAOUT", "agg.dat"}},
                    datamgmt::run_aggregation_command);
    });
}

PassResult merge_once(const std::string& one, const std::string& two, const std::string& match) {
    return timed([&] {
        // V1-V6 are the key and five fields of the first file, V7-V11 the five fields of the
        // second, as numbered by write_merge_files.
        run_command("MERGE", {"", "IDVARS=1 VARS=V1-V6 ADDVARS=V7-V11 MATCH=" + match},
                    {{"DICTIN1", one + ".dic"}, {"DATAIN1", one + ".dat"}, {"DICTIN2", two + ".dic"},
                     {"DATAIN2", two + ".dat"}, {"DICTOUT", "merged.dic"}, {"DATAOUT", "merged.dat"}},
                    datamgmt::run_merge_command);
    });
}

// The bare passes: the same lines, each field of the request through strtod.
double convert_fields(const std::string& line, int first_loc, int count, int width, double checksum) {
    // Turns the 1-based column into an offset: with first_loc 11 and width 10, field 0 starts at
    // offset 10 and field 1 at 20. strtod skips the blanks in front and stops at the next field's
    // blank, or at the '\r' that getline leaves on the line.
    for (int f = 0; f < count; ++f) checksum += std::strtod(line.c_str() + first_loc - 1 + f * width, nullptr);
    return checksum;
}

PassResult bare_aggregation() {
    return timed([] {
        std::ifstream in(directory + "cases.dat", std::ios::binary);
        std::string line;
        double checksum = 0;
        while (std::getline(in, line)) {
            checksum += std::strtod(line.c_str(), nullptr);      // the ID
            checksum += std::strtod(line.c_str() + 5, nullptr);  // the weight
            checksum = convert_fields(line, 11, kAggregated, kFieldWidth, checksum);
        }
        // Makes the sum count as used; otherwise the compiler could drop the conversions this pass
        // is meant to time.
        benchmark::DoNotOptimize(checksum);
    });
}

PassResult bare_merge() {
    return timed([] {
        double checksum = 0;
        // Reads one file after the other without matching keys, 1,900,000 lines together, the same
        // number print_summary uses as the case count of a merge.
        for (const char* name : {"one.dat", "two.dat"}) {
            std::ifstream in(directory + name, std::ios::binary);
            std::string line;
            while (std::getline(in, line)) {
                checksum += std::strtod(line.c_str(), nullptr);
                checksum = convert_fields(line, 8, kMergeFields, kFieldWidth, checksum);
            }
        }
        benchmark::DoNotOptimize(checksum);
    });
}

// cat one.dat two.dat > cat.dat; with `sync`, the copy reaches the disk
// before it is closed, as MERGE's output does.
PassResult cat_merge_inputs(bool sync) {
    return timed([sync] {
        std::FILE* out = std::fopen((directory + "cat.dat").c_str(), "wb");
        std::vector<char> buffer(128 * 1024);
        for (const char* name : {"one.dat", "two.dat"}) {
            std::FILE* in = std::fopen((directory + name).c_str(), "rb");
            std::size_t got = 0;
            while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, got, out);
            std::fclose(in);
        }
        if (sync) {
            // fsync covers only what the kernel already holds, so the stdio buffer has to be
            // flushed first or the tail of the copy could be left out.
            std::fflush(out);
            ::fsync(::fileno(out));
        }
        std::fclose(out);
    });
}

// The fastest pass by label. An entry appears when its benchmark runs, so a missing label means it
// was filtered out. The labels must match those in print_summary letter for letter, and their
// beginnings ("bare", "cat", "MERGE") decide which columns are printed.
std::map<std::string, PassResult> best;

void BM_BareAggregation(benchmark::State& state) {
    bench::run_passes(state, best["bare pass, aggregation"], [] { return bare_aggregation(); });
}
void BM_Aggregation(benchmark::State& state) {
    bench::run_passes(state, best["AGGREGATION"], [] { return aggregate_once("cases"); });
}
void BM_BareMerge(benchmark::State& state) {
    bench::run_passes(state, best["bare pass, merge"], [] { return bare_merge(); });
}
void BM_CatMergeInputs(benchmark::State& state) {
    bench::run_passes(state, best["cat of both inputs"], [] { return cat_merge_inputs(false); });
}
void BM_CatFsyncMergeInputs(benchmark::State& state) {
    bench::run_passes(state, best["cat + fsync"], [] { return cat_merge_inputs(true); });
}
void BM_MergeIntersection(benchmark::State& state) {
    bench::run_passes(state, best["MERGE, intersection"], [] { return merge_once("one", "two", "INTER"); });
}
void BM_MergeUnion(benchmark::State& state) {
    bench::run_passes(state, best["MERGE, union"], [] { return merge_once("one", "two", "UNION"); });
}

// Same request as BM_MergeUnion on the files with integer cents; its ratios still refer to the
// bare pass over the D files.
void BM_MergeUnionCharacterIntegers(benchmark::State& state) {
    bench::run_passes(state, best["MERGE, union, C fields"], [] { return merge_once("cone", "ctwo", "UNION"); });
}

// Iterations fixes the number of passes instead of letting the library choose it, and
// UseManualTime takes the time run_passes reports. The headings in print_summary say "best of 3"
// as plain text and have to change along with this value.
constexpr int kRepetitions = 3;
BENCHMARK(BM_BareAggregation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_Aggregation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_BareMerge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_CatMergeInputs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_CatFsyncMergeInputs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_MergeIntersection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_MergeUnion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_MergeUnionCharacterIntegers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

void print_summary() {
    // What a whole file costs beyond a file of a few cases, per further case.
    const PassResult small_aggregation = aggregate_once("few");
    const PassResult small_merge = merge_once("few1", "few2", "UNION");
    // Must equal the 10 cases main writes into "few", "few1" and "few2".
    constexpr int kFew = 10;
    const std::vector<std::string> names = {"bare pass, aggregation", "AGGREGATION", "bare pass, merge",
                                            "cat of both inputs", "cat + fsync", "MERGE, intersection",
                                            "MERGE, union", "MERGE, union, C fields"};
    // MERGE against a baseline, wall and processor time; dashes when filtered out.
    const auto print_ratio = [](const PassResult& r, const char* baseline, int width) {
        // Uses find rather than [], which would add an empty entry for a baseline that never ran.
        const auto found = best.find(baseline);
        if (found == best.end()) {
            std::printf(" %*s %9s", width, "-", "-");
        } else {
            std::printf(" %*.2f %9.2f", width, r.seconds / found->second.seconds,
                        r.cpu_seconds / found->second.cpu_seconds);
        }
    };
    std::printf("\n%-24s %12s %12s %12s %14s %9s %9s %12s %9s\n", "pass (best of 3)", "cases/s", "x bare pass",
                "x bare, cpu", "allocs/case", "x cat", "(cpu)", "x cat+fsync", "(cpu)");
    for (const std::string& name : names) {
        if (best.find(name) == best.end()) continue;  // filtered out
        const PassResult& r = best[name];
        const bool merge = name != "bare pass, aggregation" && name != "AGGREGATION";
        // Indexing adds a zeroed entry when the bare pass was filtered out; `r` stays valid
        // because inserting into a map does not move its elements.
        const PassResult& bare = best[merge ? "bare pass, merge" : "bare pass, aggregation"];
        // A merge counts the records of both inputs: 2,000,000 - 100,000 = 1,900,000.
        const double cases = merge ? 2.0 * kCases - kCases / 10 : kCases;
        std::printf("%-24s %12.0f %12.2f %12.2f", name.c_str(), cases / r.seconds, r.seconds / bare.seconds,
                    r.cpu_seconds / bare.cpu_seconds);
        if (!name.starts_with("bare") && !name.starts_with("cat")) {
            const PassResult& small = merge ? small_merge : small_aggregation;
            const double few = merge ? 2.0 * kFew - 1 : kFew;
            // Subtracting the small run cancels the allocations a command makes whatever the file
            // size; the rest is divided by 999,990 further cases for AGGREGATION and 1,899,981 for
            // MERGE. The counts are unsigned, so they become doubles before the subtraction, which
            // may go below zero.
            std::printf(" %14.6f", (static_cast<double>(r.allocations) - static_cast<double>(small.allocations)) /
                                       (cases - few));
            if (name.starts_with("MERGE")) {
                print_ratio(r, "cat of both inputs", 9);
                print_ratio(r, "cat + fsync", 12);
            }
        }
        std::printf("\n");
    }
    std::printf("\n%-24s %12s %12s\n", "pass (best of 3)", "wall ms", "cpu ms");
    // The test for seconds above zero skips the empty entries that looking up a bare pass may have
    // added above.
    for (const std::string& name : names)
        if (const auto found = best.find(name); found != best.end() && found->second.seconds > 0)
            std::printf("%-24s %12.1f %12.1f\n", name.c_str(), 1e3 * found->second.seconds,
                        1e3 * found->second.cpu_seconds);
    std::printf("\npeak memory (VmHWM): %ld KiB\n", bench::peak_memory_kib());
}

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the library's own flags out of argv, so whatever remains is unknown; this
    // is settled before the scratch directory exists.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    directory = bench::make_scratch_directory("/tmp/kalv-aggmerge-bench-XXXXXX");
    std::printf("generating %d cases for AGGREGATION and two files for MERGE ...\n", kCases);
    write_aggregation_files(kCases, "cases");
    write_aggregation_files(10, "few");
    write_merge_files(kCases, "one", false);
    write_merge_files(kCases, "two", true);
    write_merge_files(kCases, "cone", false, 'C');
    write_merge_files(kCases, "ctwo", true, 'C');
    write_merge_files(10, "few1", false);
    write_merge_files(10, "few2", true);
    // Comes after the directory is made, as the listing is opened inside it, and before the first
    // command runs.
    bench::set_up_batch_session(directory, directory + "bench.lst");
    core::session_settings().OverwriteFiles = true;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Still runs commands on the small files, so the print file and the scratch directory must
    // outlast it.
    print_summary();
    core::close_print_file();
    // With an error code passed in, a failed removal is ignored instead of throwing after the
    // results are printed.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
