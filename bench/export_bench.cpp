// EXPORT of 1,000,000 cases x 20 numeric variables from a text data file, as
// CSV and as fixed-format text, against a bare pass that reads the same
// lines and converts the fields with strtod; and IMPORT of an SPSS portable
// file of the same cases. Prints cases per second, the ratio to the bare
// pass, allocations per case and peak memory.
#include "bench_support.h"
#include "datamgmt/export/export.h"
#include "datamgmt/import/import.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"

#include <filesystem>
#include <map>


namespace {

using namespace kalv;
using bench::PassResult;

constexpr int kCases = 1'000'000;
std::string directory;
// Keyed by the pass names that print_summary lists, so a name changed in a benchmark has to change
// there too. The first use of a key creates its entry, and run_passes fills that entry through the
// reference it gets.
std::map<std::string, PassResult> best;

double value_of(int c, int v) { return bench::survey_value(c, v); }

PassResult bare_pass() { return bench::strtod_pass(directory + "survey.dat"); }

// ---- a portable file of the survey ----

std::string base30(long long n) {
    constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRST";
    std::string text;
    // Takes the lowest digit first and puts each at the front: 198 gives I (18), then 6, so "6I".
    // Testing at the end lets 0 come out as "0" instead of an empty string. n must not be
    // negative, because the remainder serves as an index.
    do {
        text.insert(text.begin(), kDigits[static_cast<std::size_t>(n % 30)]);
        n /= 30;
    } while (n > 0);
    return text;
}
// The slash ends the number, so a reader needs no fixed width.
std::string portable_integer(long long n) { return base30(n) + "/"; }
// The length goes first and nothing closes the text: "V1" becomes "2/V1".
std::string portable_string(std::string_view text) { return portable_integer(static_cast<long long>(text.size())).append(text); }

// A value with two decimals: hundredths are ninths of 30^-2.
std::string portable_value(double value) {
    // Rounding to whole hundredths first keeps binary fractions out of the digits; from here on
    // the arithmetic is exact.
    const long long cents = std::llround(value * 100);
    // Counts in 900ths, the place value of two base-30 decimals, since 1/100 is 9/900. For 12.34,
    // 1234 cents give 11106: the whole part is 12 ("C") and 306 is left over.
    const long long magnitude = std::llabs(cents) * 9;
    std::string text = cents < 0 ? "-" : "";
    text += base30(magnitude / 900);
    const long long fraction = magnitude % 900;
    // Both digits are written, zeros included, so the places hold: 306 gives 10 and 6, making
    // "C.A6/", while 0.01 leaves 9 and gives "0.09/". The remainder is below 900, so each half is
    // a single digit.
    if (fraction != 0) text += "." + base30(fraction / 30) + base30(fraction % 30);
    return text + "/";
}

void write_portable_file(const std::string& path, int cases) {
    std::string text(200, ' ');  // the vanity header
    text += std::string(256, '0');  // the character table
    // Numbers in the header are base 30 as well: 20 variables are written as "K/".
    text += "SPSSPORTA" + portable_string("20261214") + portable_string("120000") + "1" +
            portable_string("Kalvenstat benchmark") + "4" + portable_integer(bench::kSurveyVariables) + "5B/";
    // A zero width marks a numeric variable. The same format triple is written twice because the
    // portable format holds a print format and a write format for each variable.
    for (int v = 1; v <= bench::kSurveyVariables; ++v) {
        text += "7" + portable_integer(0) + portable_string("V" + std::to_string(v));
        for (int i = 0; i < 2; ++i) text += portable_integer(5) + portable_integer(9) + portable_integer(2);
    }
    text += "F";
    std::ofstream out(path, std::ios::binary);
    std::string line;
    // Cuts the stream into lines of 80 characters wherever that falls, even inside a number. What
    // is left in line carries over to the next call, so header and data run on without a break.
    const auto put = [&](std::string_view part) {
        for (const char c : part) {
            line += c;
            if (line.size() == 80) {
                out << line << "\r\n";
                line.clear();
            }
        }
    };
    put(text);
    // Values follow case by case in the order of the variable records; only their slashes separate
    // them.
    for (int c = 1; c <= cases; ++c)
        for (int v = 1; v <= bench::kSurveyVariables; ++v) put(portable_value(value_of(c, v)));
    put("Z");
    // put empties the line when it reaches 80, so its length here is 0 to 79 and the subtraction
    // cannot wrap. If the end mark just filled a line, one more line of Z is written.
    line.append(80 - line.size(), 'Z');
    out << line << "\r\n";
}

PassResult portable_pass(const std::string& name, int cases) {
    // Status and file assignments of the pass before, possibly an EXPORT, are cleared before
    // DATAIN is assigned.
    core::run_status() = core::RunStatus{};
    core::clear_file_assignments();
    core::session_state().CurrentCommandName = "IMPORT";
    core::assign_file("DATAIN", directory + name);
    datamgmt::ImportModuleData& options = datamgmt::import_module_data();
    // Resets the shared module data in place, so the RecordCount checked below comes from this
    // pass. The two format switches must be set after it.
    options = datamgmt::ImportModuleData{};
    options.DelimitedFile = false;
    options.PortableFile = true;
    // Finishing the held outputs is part of the measured time, so the cost of completing the files
    // counts.
    const PassResult result = bench::timed_pass([] {
        datamgmt::import_portable_file();
        core::finish_held_outputs(!core::aborted());
    });
    if (core::aborted() || options.RecordCount != cases) {
        std::fprintf(stderr, "IMPORT of the portable file failed\n");
        std::exit(1);
    }
    return result;
}

PassResult export_pass(bool csv, int cases) {
    // A count of 1 picks the one-case file and any other count the full survey, so cases should be
    // 1 or kCases; otherwise the check of RecordsWritten ends the program.
    bench::assign_input(directory + "survey.dic", directory + (cases == 1 ? "one.dat" : "survey.dat"));
    core::session_state().CurrentCommandName = "EXPORT";
    // The script is rewritten for each pass, with one extra key press for the fixed format. The
    // temporary stream closes at the end of this statement, so the file is complete before the
    // dialog backend is given its name.
    std::ofstream(directory + "export.script") << "expect 198\n" << (csv ? "" : "press 1539\n") << "press 1\n";
    platform::use_dialog_script(directory + "export.script");
    if (csv) core::assign_file("CSV FILE", directory + "out.csv");
    else core::assign_file("DATAOUT", directory + "out.txt");
    datamgmt::export_module_data() = datamgmt::ExportModuleData{};
    const PassResult result = bench::timed_pass([] {
        datamgmt::run_export_command();
        core::finish_held_outputs(!core::aborted());
    });
    if (core::aborted() || datamgmt::export_module_data().RecordsWritten != cases) {
        std::fprintf(stderr, "EXPORT failed\n");
        std::exit(1);
    }
    return result;
}

void BM_BarePass(benchmark::State& state) { bench::run_passes(state, best["bare pass"], bare_pass); }
void BM_ExportCsv(benchmark::State& state) {
    bench::run_passes(state, best["EXPORT CSV"], [] { return export_pass(true, kCases); });
}
void BM_ExportFixed(benchmark::State& state) {
    bench::run_passes(state, best["EXPORT fixed"], [] { return export_pass(false, kCases); });
}
void BM_ImportPortable(benchmark::State& state) {
    bench::run_passes(state, best["IMPORT portable"], [] { return portable_pass("survey.por", kCases); });
}

constexpr int kRepetitions = 3;
BENCHMARK(BM_BarePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_ExportCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_ExportFixed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_ImportPortable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

// Runs three more passes, so it needs the session, the input files and the scratch directory still
// in place.
void print_summary() {
    // What the whole file costs beyond a file of one case, per further case.
    const std::map<std::string, PassResult> few = {{"EXPORT CSV", export_pass(true, 1)},
                                                   {"EXPORT fixed", export_pass(false, 1)},
                                                   {"IMPORT portable", portable_pass("one.por", 1)}};
    bench::print_pass_table(best, {"bare pass", "EXPORT CSV", "EXPORT fixed", "IMPORT portable"}, few, kCases, 1);
    std::printf("\npeak memory (VmHWM): %ld KiB\n", bench::peak_memory_kib());
}

}  // namespace

int main(int argc, char** argv) {
    directory = bench::make_scratch_directory("/tmp/kalv-export-bench-XXXXXX");
    std::ofstream(directory + "survey.dic", std::ios::binary) << bench::survey_dictionary_text(false);
    bench::write_survey_data(directory + "survey.dat", kCases, value_of);
    bench::write_survey_data(directory + "one.dat", 1, value_of);
    write_portable_file(directory + "survey.por", kCases);
    write_portable_file(directory + "one.por", 1);
    bench::set_up_batch_session(directory, directory + "bench.lst");
    // Must be set before the benchmarks run, since the passes use the same output names again and
    // again.
    core::session_settings().OverwriteFiles = true;  // each pass replaces the last one's output
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    // The listing lies in the scratch directory, so it is closed before the directory is removed.
    // With the error code, a failed removal does not throw.
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
