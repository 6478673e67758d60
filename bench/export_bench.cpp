// EXPORT of 1,000,000 cases x 20 numeric variables from a text data file, as
// CSV and as fixed-format text, against a bare pass that reads the same
// lines and converts the fields with strtod. Prints cases per second, the
// ratio to the bare pass, allocations per case and peak memory.
#include "bench_support.h"
#include "datamgmt/export/export.h"
#include "platform/dialog.h"

#include <filesystem>
#include <map>


namespace {

using namespace kalv;
using bench::PassResult;

constexpr int kCases = 1'000'000;
std::string directory;
std::map<std::string, PassResult> best;

double value_of(int c, int v) { return bench::survey_value(c, v); }

PassResult bare_pass() {
    return bench::timed_pass([] {
        std::ifstream in(directory + "survey.dat", std::ios::binary);
        std::string line;
        char field[bench::kCharacterWidth + 1];
        double checksum = 0;
        while (std::getline(in, line)) {
            for (int v = 0; v < bench::kSurveyVariables; ++v) {
                line.copy(field, bench::kCharacterWidth, static_cast<std::size_t>(v * bench::kCharacterWidth));
                field[bench::kCharacterWidth] = '\0';
                checksum += std::strtod(field, nullptr);
            }
        }
        benchmark::DoNotOptimize(checksum);
    });
}

PassResult export_pass(bool csv, int cases) {
    bench::assign_input(directory + "survey.dic", directory + (cases == 1 ? "one.dat" : "survey.dat"));
    core::session_state().CurrentCommandName = "EXPORT";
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

constexpr int kRepetitions = 3;
BENCHMARK(BM_BarePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_ExportCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);
BENCHMARK(BM_ExportFixed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRepetitions);

void print_summary() {
    std::printf("\n%-16s %12s %12s %14s\n", "pass (best of 3)", "cases/s", "x bare pass", "allocs/case");
    const PassResult& bare = best["bare pass"];
    for (const char* name : {"bare pass", "EXPORT CSV", "EXPORT fixed"}) {
        const PassResult& r = best[name];
        std::printf("%-16s %12.0f %12.2f", name, kCases / r.seconds, r.seconds / bare.seconds);
        if (std::string(name).starts_with("EXPORT")) {
            // What the whole file costs beyond a file of one case, per further case.
            const PassResult one = export_pass(std::string(name) == "EXPORT CSV", 1);
            std::printf(" %14.6f",
                        (static_cast<double>(r.allocations) - static_cast<double>(one.allocations)) / (kCases - 1));
        }
        std::printf("\n");
    }
    std::printf("\npeak memory (VmHWM): %ld KiB\n", bench::peak_memory_kib());
}

}  // namespace

int main(int argc, char** argv) {
    directory = bench::make_scratch_directory("/tmp/kalv-export-bench-XXXXXX");
    std::ofstream(directory + "survey.dic", std::ios::binary) << bench::survey_dictionary_text(false);
    bench::write_survey_data(directory + "survey.dat", kCases, value_of);
    bench::write_survey_data(directory + "one.dat", 1, value_of);
    bench::set_up_batch_session(directory, directory + "bench.lst");
    core::session_settings().OverwriteFiles = true;  // each pass replaces the last one's output
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
