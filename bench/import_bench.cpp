// IMPORT's delimited reader on a CSV of 1,000,000 lines x 20 numeric fields,
// and on the same with 5 of the fields quoted text, writing real dictionary
// and data files, against two bare passes over the same lines: the file
// mapped into memory, split at the line ends and commas and each field
// converted with std::from_chars (the floor IMPORT is held to), and lines
// read with getline, split and converted with strtod. The passes run in
// alternation, ROUNDS rounds (default 5); prints the median of each, the
// medians of the per-round ratios to the floor, allocations per line and
// peak memory.
//
//   bench_import_bench [ROUNDS [LINES]]   (LINES for profiling)
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "datamgmt/import/import.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <charconv>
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
using bench::PassResult;

int line_count = 1'000'000;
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

PassResult import_once(bool text, bool one_line) {
    core::run_status() = core::RunStatus{};
    core::clear_file_assignments();
    datamgmt::ImportModuleData& data = datamgmt::import_module_data();
    data = datamgmt::ImportModuleData{};
    if (text) {
        for (int t : kTextFields) data.VariableList.insert(data.VariableList.end(), {t, kTextLength});
        data.AlphabeticPairCount = static_cast<int>(std::size(kTextFields));
    }
    // New files each time: replacing the last pass's would add their deletion.
    std::filesystem::remove(directory + "out.dat");
    std::filesystem::remove(directory + "out.dic");
    core::assign_file("DATAIN", csv_path(text, one_line));
    core::assign_file("DATAOUT", directory + "out.dat");
    core::assign_file("DICTOUT", directory + "out.dic");
    const PassResult result = bench::timed_pass([] {
        datamgmt::import_delimited_text();
        core::finish_held_outputs(!core::aborted());
    });
    if (core::aborted() || data.RecordCount != (one_line ? 1 : line_count)) {
        std::fprintf(stderr, "import failed after %lld records\n", data.RecordCount);
        std::exit(1);
    }
    return result;
}

// The floor: the file mapped into memory, the lines found with memchr,
// split at the commas, each field converted with std::from_chars (a text
// field's characters only counted).
PassResult from_chars_pass(bool text) {
    return bench::timed_pass([text] {
        const bench::MappedFile file(csv_path(text, false));
        const char* next = file.begin();
        const char* const end = file.end();
        double checksum = 0;
        while (next < end) {
            const char* newline = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
            const char* line_end = newline != nullptr ? newline : end;
            if (line_end > next && line_end[-1] == '\r') --line_end;
            for (const char* field = next; field <= line_end;) {
                const char* comma = static_cast<const char*>(
                    std::memchr(field, ',', static_cast<std::size_t>(line_end - field)));
                const char* field_end = comma != nullptr ? comma : line_end;
                if (field < field_end && *field == '"') {
                    checksum += static_cast<double>(field_end - field);
                } else {
                    double value = 0;
                    std::from_chars(field, field_end, value);
                    checksum += value;
                }
                field = field_end + 1;
            }
            next = (newline != nullptr ? newline : end) + 1;
        }
        benchmark::DoNotOptimize(checksum);
    });
}

// The older baseline: getline, the fields split at the commas and read with strtod.
PassResult strtod_pass(bool text) {
    return bench::timed_pass([text] {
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
        benchmark::DoNotOptimize(checksum);
    });
}

void print_summary(const bench::AlternatedPasses& passes) {
    std::printf("\n%-24s %10s %10s %14s %12s %14s\n", "pass (median)", "seconds", "cpu s", "x from_chars",
                "x strtod", "allocs/line");
    for (const std::string& name : passes.names) {
        const bool text = name.find("text") != std::string::npos;
        const std::string floor = text ? "from_chars, 5 text" : "from_chars, numbers";
        const std::string strtod = text ? "strtod, 5 text" : "strtod, numbers";
        std::printf("%-24s %10.3f %10.3f %14.2f %12.2f", name.c_str(), passes.median_seconds(name),
                    passes.median_cpu_seconds(name), passes.median_ratio(name, floor),
                    passes.median_ratio(name, strtod));
        if (name.starts_with("IMPORT")) {
            // What a whole file costs beyond a file of one line, per further line.
            const PassResult single = import_once(text, true);
            const double per_line = (static_cast<double>(passes.rounds.at(name).back().allocations) -
                                     static_cast<double>(single.allocations)) /
                                    (line_count - 1);
            std::printf(" %14.6f", per_line);
        }
        std::printf("\n");
    }
    std::printf("\nIMPORT / split + from_chars: %.2f numbers, %.2f with text (medians of the rounds' ratios; goal: "
                "at most 1.5)\n",
                passes.median_ratio("IMPORT, numbers", "from_chars, numbers"),
                passes.median_ratio("IMPORT, 5 text", "from_chars, 5 text"));
    std::printf("peak memory (VmHWM): %ld KiB\n", bench::peak_memory_kib());
}

}  // namespace

int main(int argc, char** argv) {
    long long rounds = 5;
    long long lines = line_count;
    if (!bench::read_rounds_and_count(argc, argv, rounds, lines, "LINES")) return 2;
    line_count = static_cast<int>(lines);
    directory = bench::make_scratch_directory("/tmp/kalv-import-bench-XXXXXX");
    std::printf("generating %d lines x %d fields ...\n", line_count, kFields);
    for (const bool text : {false, true}) {
        write_csv(csv_path(text, false), line_count, text);
        write_csv(csv_path(text, true), 1, text);
    }
    set_up_session();
    bench::AlternatedPasses passes;
    passes.run(static_cast<int>(rounds), {{"from_chars, numbers", [] { return from_chars_pass(false); }},
                                          {"strtod, numbers", [] { return strtod_pass(false); }},
                                          {"IMPORT, numbers", [] { return import_once(false, false); }},
                                          {"from_chars, 5 text", [] { return from_chars_pass(true); }},
                                          {"strtod, 5 text", [] { return strtod_pass(true); }},
                                          {"IMPORT, 5 text", [] { return import_once(true, false); }}});
    print_summary(passes);
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
