// REGRESSION near a perfect fit on 2,000,000 cases of y = 1000 + 3 x1 +
// 5 x2 + 2 x3 + 4 x4 +- 1E-4 (1 - R^2 about 5E-15): the data pass and the
// fit taken again from the cases, from a file (read twice) and from a pipe
// (its cases kept in a scratch file), against an ordinary fit of the same
// layout (+- 1000: the sums hold, no second read). Prints the best of 3 of
// each, the ratios and the peak memory.
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "regression/regression/regression.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using namespace kalv;

// Generates two data files that differ only in the size of the error, then times the REGRESSION
// command on them in three Google Benchmark entries. main writes the files and sets up the session
// first, since the passes take their paths from the shared directory string. Each entry hands
// regression_on to bench::run_passes with a result of its own, and main prints those results and
// their ratios once the benchmarks have run. A pass that aborts or loses cases ends the program,
// so it never reaches the table.
constexpr int kCases = 2'000'000;

// Set by generate_files and joined to file names by plain concatenation, so it has to end in a
// slash for the files to land inside it.
std::string directory;

std::string dictionary_text() {
    std::string text = core::format_dictionary_header_record(0) + "\r\n";
    // These columns must agree with the format string in write_data. Each loc is the one before
    // plus its width (1 + 14 = 15, 15 + 8 = 23), and the last field ends in column 39 + 8 - 1 =
    // 46, the record length.
    const struct {
        char type;
        int loc, width, ndec;
    } fields[] = {{'D', 1, 14, 4}, {'D', 15, 8, 1}, {'D', 23, 8, 2}, {'D', 31, 8, 3}, {'C', 39, 8, 0}};
    for (int v = 1; v <= 5; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = v == 1 ? "Y" : "X" + std::to_string(v - 1);
        variable.id = "BEN";
        variable.type = fields[v - 1].type;
        variable.loc = fields[v - 1].loc;
        variable.width = fields[v - 1].width;
        variable.ndec = fields[v - 1].ndec;
        variable.md1 = 1500000000;  // none
        variable.md2 = 1600000000;
        text += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    return text;
}

// The error is `noise` units of 1E-4, its sign changing every third case.
// Fixed records after the header this program writes (TRANSFORM TYPE=O):
// the form a pipe is read in.
constexpr int kRecordLength = 46;

// Y is computed in whole units of 1E-4, so no rounding blurs the tiny error. noise may not exceed
// the constant term 10000000: a negative y would put a second minus sign in the digits after the
// point.
void write_data(const std::string& path, long long noise) {
    std::ofstream data(path, std::ios::binary);
    // The NUL goes out as a single char; inside the string literal it would end the text and be
    // lost.
    data << "HDR" << '\x01' << '\x00';
    // Lowest byte first: a length of 46 is written as the bytes 46, 0, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) data << static_cast<char>((kRecordLength >> shift) & 0xFF);
    data << ' ';
    char line[96];
    for (long long i = 0; i < kCases; ++i) {
        const long long x1 = i % 10007;
        const long long x2 = (i * 37) % 1009;
        const long long x3 = (i * 101) % 997;
        const long long x4 = (i * 13) % 1009;
        const long long e = (i / 3) % 2 == 0 ? noise : -noise;
        // The coefficients allow for the decimals of each predictor. X1 is printed as x1 / 10, so
        // one step of x1 adds 3 * 0.1 = 0.3 to Y, which is 3000 units; x4 is printed whole, so its
        // step adds 4, or 40000 units.
        const long long y = 10000000 + 3000 * x1 + 500 * x2 + 20 * x3 + 40000 * x4 + e;
        // The zero padding after the point matters: case 0 of near.dat has y = 10000001 and must
        // read 1000.0001, not 1000.1.
        std::snprintf(line, sizeof line, "%9lld.%04lld%6lld.%01lld%5lld.%02lld%4lld.%03lld%8lld", y / 10000,
                      y % 10000, x1 / 10, x1 % 10, x2 / 100, x2 % 100, x3 / 1000, x3 % 1000, x4);
        data << line;
    }
}

void generate_files() {
    directory = bench::make_scratch_directory("/tmp/kalv-regression-refit-bench-XXXXXX");
    std::ofstream(directory + "bench.dic", std::ios::binary) << dictionary_text();
    write_data(directory + "near.dat", 1);
    write_data(directory + "ordinary.dat", 10000000);
    // DEPV=1 picks Y and VARS=2-5 picks X1 to X4 by their dictionary numbers.
    std::ofstream(directory + "bench.run", std::ios::binary) << "Near-perfect bench\r\n\r\nDEPV=1 VARS=2-5\r\nEND\r\n";
}

bench::PassResult regression_on(const std::string& data, bool pipe) {
    std::string input = directory + data;
    std::thread writer;
    if (pipe) {
        input = directory + "pipe.dat";
        // Each pipe pass makes its FIFO afresh, and mkfifo fails if the name from the pass before
        // still exists.
        std::filesystem::remove(input);
        if (::mkfifo(input.c_str(), 0600) != 0) {
            std::perror("mkfifo");
            std::exit(1);
        }
        // As `cat` feeds it.
        writer = std::thread([input, source = directory + data] {
            std::ifstream in(source, std::ios::binary);
            std::ofstream out(input, std::ios::binary);
            out << in.rdbuf();
        });
    }
    bench::assign_input(directory + "bench.dic", input);
    bench::open_command_run_file("REGRESSION", "REGRESSION DICTIN=bench.dic DATAIN=" + data, directory + "bench.run");
    const auto start = std::chrono::steady_clock::now();
    regression::run_regression_command();
    bench::PassResult result;
    // The clock stops before the run file is closed and the writer joined, so neither is timed.
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cases = kCases;
    core::close_statement_unit(core::kMainRunfileUnit);
    if (writer.joinable()) writer.join();
    if (core::aborted() || regression::regression_state().CasesAccepted != kCases) {
        std::fprintf(stderr, "REGRESSION failed (%d cases)\n", regression::regression_state().CasesAccepted);
        std::exit(1);
    }
    return result;
}

bench::PassResult best_ordinary;
bench::PassResult best_near_file;
bench::PassResult best_near_pipe;

void BM_OrdinaryFile(benchmark::State& state) {
    bench::run_passes(state, best_ordinary, [] { return regression_on("ordinary.dat", false); });
}
void BM_NearPerfectFile(benchmark::State& state) {
    bench::run_passes(state, best_near_file, [] { return regression_on("near.dat", false); });
}
void BM_NearPerfectPipe(benchmark::State& state) {
    bench::run_passes(state, best_near_pipe, [] { return regression_on("near.dat", true); });
}

constexpr int kRepetitions = 3;
// With manual time the library goes by the seconds reported to it, not by its own clock around the
// loop.
BENCHMARK(BM_OrdinaryFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_NearPerfectFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_NearPerfectPipe)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    std::printf("generating 2 x %d cases x 5 variables ...\n", kCases);
    generate_files();
    bench::set_up_batch_session(directory, directory + "bench.lst");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-36s %10s\n", "best of 3", "seconds");
    std::printf("%-36s %10.3f\n", "ordinary fit, file", best_ordinary.seconds);
    std::printf("%-36s %10.3f\n", "near-perfect fit, file", best_near_file.seconds);
    std::printf("%-36s %10.3f\n", "near-perfect fit, pipe", best_near_pipe.seconds);
    std::printf("near-perfect / ordinary (file): %.2f\n", best_near_file.seconds / best_ordinary.seconds);
    std::printf("near-perfect pipe / file:       %.2f\n", best_near_pipe.seconds / best_near_file.seconds);
    std::printf("peak memory: %ld KiB\n", bench::peak_memory_kib());
    // The listing lies in the scratch directory, so it is closed before the directory is removed.
    kalv::core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
