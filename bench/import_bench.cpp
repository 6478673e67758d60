// IMPORT's delimited reader on a CSV of 1,000,000 lines x 20 numeric fields,
// and on the same with 5 of the fields quoted text, writing real dictionary
// and data files, against a bare pass that reads the same lines, splits them
// at the commas and converts each field with strtod. Prints lines per second,
// the ratio to the bare pass, allocations per line and peak memory.
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "datamgmt/import/import.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace kalv;
using bench::allocation_count;

constexpr int kLines = 1'000'000;
constexpr int kFields = 20;
constexpr int kTextFields[] = {2, 6, 10, 14, 18};  // quoted in the text variant
constexpr int kTextLength = 8;

std::string directory;

bool is_text_field(int field) {
    for (int t : kTextFields)
        if (t == field) return true;
    return false;
}

void write_csv(const std::string& path, int lines, bool text) {
    std::ofstream out(path, std::ios::binary);
    std::string line;
    char field[40];
    for (int l = 1; l <= lines; ++l) {
        line.clear();
        for (int f = 1; f <= kFields; ++f) {
            if (f > 1) line += ',';
            if (text && is_text_field(f))
                std::snprintf(field, sizeof field, "\"Name %03d\"", (l + f) % 1000);
            else
                std::snprintf(field, sizeof field, "%.2f", bench::survey_value(l, f));
            line += field;
        }
        line += "\r\n";
        out << line;
    }
}

std::string csv_path(bool text, bool one_line) {
    return directory + (text ? "text" : "numbers") + (one_line ? "1" : "") + ".csv";
}

void set_up_session() {
    core::set_batch_mode(true);
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    core::session_state().CurrentCommandName = "IMPORT";
    core::session_settings().DataDirectory = directory;
    core::session_settings().OverwriteFiles = true;
    core::open_print_file(directory + "bench.lst", false);
    core::listing_state().OutputUnit = core::kPrintFileUnit;
}

struct PassResult {
    double seconds = 0;
    std::size_t allocations = 0;
};

PassResult import_once(bool text, bool one_line) {
    core::run_status() = core::RunStatus{};
    core::clear_file_assignments();
    datamgmt::ImportModuleData& data = datamgmt::import_module_data();
    data = datamgmt::ImportModuleData{};
    if (text) {
        for (int t : kTextFields) data.VariableList.insert(data.VariableList.end(), {t, kTextLength});
        data.AlphabeticPairCount = static_cast<int>(std::size(kTextFields));
    }
    core::assign_file("DATAIN", csv_path(text, one_line));
    core::assign_file("DATAOUT", directory + "out.dat");
    core::assign_file("DICTOUT", directory + "out.dic");
    const std::size_t before = allocation_count;
    const auto start = std::chrono::steady_clock::now();
    datamgmt::import_delimited_text();
    core::finish_held_outputs(!core::aborted());
    PassResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.allocations = allocation_count - before;
    if (core::aborted() || data.RecordCount != (one_line ? 1 : kLines)) {
        std::fprintf(stderr, "import failed after %lld records\n", data.RecordCount);
        std::exit(1);
    }
    return result;
}

// The bare pass: the same lines split at the commas, each field through strtod.
PassResult bare_pass(bool text) {
    PassResult result;
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(csv_path(text, false), std::ios::binary);
    std::string line;
    double checksum = 0;
    while (std::getline(in, line)) {
        const char* p = line.c_str();
        for (;;) {
            char* end = nullptr;
            checksum += std::strtod(p, &end);
            const char* comma = std::strchr(end, ',');
            if (comma == nullptr) break;
            p = comma + 1;
        }
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(checksum);
    return result;
}

// The fastest of the repetitions of each pass.
std::map<std::string, PassResult> best;

void record(const std::string& name, const PassResult& result) {
    const auto found = best.find(name);
    if (found == best.end() || result.seconds < found->second.seconds) best[name] = result;
}

void BM_BarePass(benchmark::State& state) {
    for (auto _ : state) {
        const PassResult result = bare_pass(false);
        record("bare pass, numbers", result);
        state.SetIterationTime(result.seconds);
    }
}
void BM_BarePassText(benchmark::State& state) {
    for (auto _ : state) {
        const PassResult result = bare_pass(true);
        record("bare pass, 5 text", result);
        state.SetIterationTime(result.seconds);
    }
}
void BM_Import(benchmark::State& state) {
    for (auto _ : state) {
        const PassResult result = import_once(false, false);
        record("IMPORT, numbers", result);
        state.SetIterationTime(result.seconds);
    }
}
void BM_ImportText(benchmark::State& state) {
    for (auto _ : state) {
        const PassResult result = import_once(true, false);
        record("IMPORT, 5 text", result);
        state.SetIterationTime(result.seconds);
    }
}

constexpr int kRepetitions = 3;
BENCHMARK(BM_BarePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_Import)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_BarePassText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_ImportText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

void print_summary() {
    std::printf("\n%-24s %12s %12s %14s\n", "pass (best of 3)", "lines/s", "x bare pass", "allocs/line");
    for (const std::string name : {"bare pass, numbers", "IMPORT, numbers", "bare pass, 5 text", "IMPORT, 5 text"}) {
        const PassResult& r = best[name];
        const bool text = name.find("text") != std::string::npos;
        const PassResult& bare = best[text ? "bare pass, 5 text" : "bare pass, numbers"];
        std::printf("%-24s %12.0f %12.2f", name.c_str(), kLines / r.seconds, r.seconds / bare.seconds);
        if (name.starts_with("IMPORT")) {
            // What a whole file costs beyond a file of one line, per further line.
            const PassResult single = import_once(text, true);
            const double per_line = (static_cast<double>(r.allocations) - static_cast<double>(single.allocations)) /
                                    (kLines - 1);
            std::printf(" %14.6f", per_line);
        }
        std::printf("\n");
    }
    std::printf("\npeak memory (VmHWM): %ld KiB\n", bench::peak_memory_kib());
}

}  // namespace

int main(int argc, char** argv) {
    directory = bench::make_scratch_directory("/tmp/kalv-import-bench-XXXXXX");
    std::printf("generating %d lines x %d fields ...\n", kLines, kFields);
    for (const bool text : {false, true}) {
        write_csv(csv_path(text, false), kLines, text);
        write_csv(csv_path(text, true), 1, text);
    }
    set_up_session();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
