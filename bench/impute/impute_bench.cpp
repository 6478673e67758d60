// The impute binary on a generated survey of 100,000 cases x 20 variables
// (12 continuous, 3 binary, 2 polytomous of 4 codes, 2 counts, 1 mixed; one
// latent factor drives them all; 20% of every variable missing at random):
// a full run (5 multiples x 5 iterations, seed 7) against a baseline (one
// pass of the same 20 models, seed 0), the full run at 200,000 cases, and
// both sizes with the automatic block-file buffer cut to 16 MiB. Best of 3:
// wall and CPU time, time per model, peak resident memory of the child and
// whether the merge files spilled to disk.
//
//   bench_impute [--repeat N] [--keep]
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/impute_survey.h"

// Generates a synthetic survey in a scratch folder, runs the impute binary on it as a child
// process and prints one row per scenario. main walks a table of scenarios; measure_scenario
// writes the input and repeats run_once, which spawns the child, polls it until it ends and turns
// its exit status, resource usage and log into a Measure. The results stay in table order because
// the closing ratios pick them by index. A child that fails ends the whole benchmark at once, and
// the scratch folder with its log is then left in place.
extern char** environ;

namespace {

using impute::test_support::SurveyKind;
using impute::test_support::SurveySpec;
using impute::test_support::SurveyVariable;

// Comes to 335,544,320 bytes, of which a twentieth is 16,777,216. The child gets the whole figure
// as a decimal string in its environment.
constexpr long kSixteenMiBBuffer = 20L * 16 * 1024 * 1024;  // a twentieth of it is the buffer

struct Scenario {
    const char* name;
    int cases;
    int multiples, iterations, seed;
    long available_memory;  // 0: the machine's
};

struct Measure {
    double wall = 0.0, cpu = 0.0;
    long peak_kib = 0;
    int models = 0;
    bool spilled = false;
    // -1 also stands for a child that did not exit normally, so a test for non-zero covers signals
    // too.
    int code = -1;
};

std::vector<SurveyVariable> survey_variables() {
    std::vector<SurveyVariable> variables;
    const auto add = [&](const char* prefix, int count, SurveyKind kind) {
        // Numbering restarts at 1 for each prefix, giving C1 to C12, B1 to B3 and so on; the
        // counts below must add up to the 20 models per pass. 0.2 is the missing share.
        for (int k = 1; k <= count; ++k) variables.push_back({prefix + std::to_string(k), kind, 0.2});
    };
    add("C", 12, SurveyKind::Continuous);
    add("B", 3, SurveyKind::Binary);
    add("P", 2, SurveyKind::Polytomous);
    add("N", 2, SurveyKind::Count);
    add("M", 1, SurveyKind::Mixed);
    return variables;
}

std::string read_text(const std::string& path) {
    // A file that cannot be opened gives an empty string, so a child that ended before writing its
    // log counts as zero models here, not as an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int count_lines(const std::string& text, const std::string& line) {
    int count = 0;
    // Counts occurrences anywhere in the text, not whole lines. The search resumes one character
    // after the last hit, so "aa" is found twice in "aaa".
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

// One run of the binary in folder; the merge files are looked for while it runs.
Measure run_once(const std::string& folder, const Scenario& scenario) {
    // Two scenarios and all repeats share a folder, so old output must go first, or the model
    // count and the hash could come from an earlier run. Removing a file that is not there is no
    // error.
    std::filesystem::remove(folder + "job.log");
    std::filesystem::remove(folder + "job.lst");
    std::filesystem::remove(folder + "job.cor");
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        // 29 is the length of the name with its equals sign. A value inherited from the shell is
        // dropped, so a scenario with 0 runs without the variable and the others do not pass it
        // twice.
        if (std::strncmp(*e, "KALV_IMPUTE_AVAILABLE_MEMORY=", 29) != 0) environment.emplace_back(*e);
    }
    if (scenario.available_memory > 0) {
        environment.push_back("KALV_IMPUTE_AVAILABLE_MEMORY=" + std::to_string(scenario.available_memory));
    }
    std::vector<char*> envp;
    // The pointers refer to the strings in environment, which must not grow or change from here
    // until the child is spawned.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = IMPUTE_BINARY;
    std::string setup = folder + "job.set";
    std::string batch = "/batch";
    char* argv[] = {binary.data(), setup.data(), batch.data(), nullptr};

    Measure measure;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, binary.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    struct rusage usage = {};
    while (true) {
        // With WNOHANG the call returns 0 while the child runs. The usage it fills on reaping is
        // that of this child alone, whereas RUSAGE_CHILDREN would add up all repeats.
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (std::filesystem::exists(folder + "job.wk3") || std::filesystem::exists(folder + "job.wk4")) {
            measure.spilled = true;
        }
        // The end of the child is noticed up to about 20 ms late, which sets the grain of the wall
        // time; the CPU time comes from the kernel and is not affected.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    measure.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measure.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                  usage.ru_stime.tv_usec * 1e-6;
    // Linux gives ru_maxrss in KiB; print divides by 1024 on that basis.
    measure.peak_kib = usage.ru_maxrss;
    measure.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    measure.models = count_lines(read_text(folder + "job.log"), "  Update data");  // a small file
    return measure;
}

struct Result {
    Scenario scenario;
    Measure best;
    std::uint64_t cor_hash = 0;
};

// FNV-1a of a file, read in pieces: the benchmark itself stays small, since
// a child started from it reports the parent's resident memory at the start
// as part of its own peak.
std::uint64_t file_hash(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t hash = 1469598103934665603ull;
    char piece[65536];
    // The last, shorter piece makes read fail but leaves gcount above 0, so it is still hashed:
    // 70,000 bytes come as 65,536 and then 4,464.
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        for (std::streamsize k = 0; k < in.gcount(); ++k) {
            // Without the cast a byte of 0x80 or more could be sign-extended where char is signed
            // and would change the upper bits of the hash.
            hash = (hash ^ static_cast<unsigned char>(piece[k])) * 1099511628211ull;
        }
    }
    return hash;
}

Result measure_scenario(const std::string& root, const Scenario& scenario, int repeat, const char* data_folder) {
    const std::string folder = root + data_folder + "/";
    SurveySpec spec;
    spec.variables = survey_variables();
    spec.cases = scenario.cases;
    // The fixed data seed gives scenarios of equal size the same survey, which the comparison of
    // the .cor hashes in main depends on.
    spec.data_seed = 2026;
    spec.control.multiples = scenario.multiples;
    spec.control.iterations = scenario.iterations;
    spec.control.seed = scenario.seed;
    spec.control.print_level = 2;
    std::filesystem::create_directories(folder);
    impute::test_support::write_survey(folder, "job", spec);

    Result result{scenario, {}, 0};
    for (int k = 0; k < repeat; ++k) {
        const Measure measure = run_once(folder, scenario);
        if (measure.code != 0) {
            std::fprintf(stderr, "%s: exit code %d\n%s", scenario.name, measure.code,
                         read_text(folder + "job.log").c_str());
            std::exit(1);
        }
        if (k == 0 || measure.wall < result.best.wall) result.best = measure;
        result.best.peak_kib = std::max(result.best.peak_kib, measure.peak_kib);
        result.best.spilled = result.best.spilled || measure.spilled;
    }
    result.cor_hash = file_hash(folder + "job.cor");
    return result;
}

void print(const Result& r) {
    const Measure& m = r.best;
    // The lower bound of 1 avoids dividing by zero when the log shows no models. 10 s over 500
    // models prints as 20.00 ms.
    std::printf("%-26s %8d %6d %9.2f %9.2f %10.2f %10.1f %8s\n", r.scenario.name, r.scenario.cases, m.models, m.wall,
                m.cpu, 1000.0 * m.wall / std::max(m.models, 1), m.peak_kib / 1024.0, m.spilled ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    bool keep = false;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--repeat") == 0 && k + 1 < argc) repeat = std::atoi(argv[++k]);
        if (std::strcmp(argv[k], "--keep") == 0) keep = true;
    }
    // mkdtemp replaces the six X in place and wants them at the end, hence a writable string and
    // the slash added only afterwards.
    std::string root = "/tmp/impute_bench-XXXXXX";
    if (mkdtemp(root.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    root += "/";

    const Scenario scenarios[] = {
        {"baseline (M1 I1 seed 0)", 100000, 1, 1, 0, 0},
        {"full (M5 I5 seed 7)", 100000, 5, 5, 7, 0},
        {"full, 200,000 cases", 200000, 5, 5, 7, 0},
        {"full, 16 MiB buffers", 100000, 5, 5, 7, kSixteenMiBBuffer},
        {"full, 16 MiB, 200,000", 200000, 5, 5, 7, kSixteenMiBBuffer},
    };
    // Runs parallel to scenarios. Entries that share a folder must agree in cases, multiples,
    // iterations and seed; each rewrites job.cor there, so its hash is taken before the next
    // scenario starts.
    const char* folders[] = {"base", "full", "full200", "full", "full200"};
    std::printf("%-26s %8s %6s %9s %9s %10s %10s %8s\n", "run (best of N)", "cases", "models", "wall s", "cpu s",
                "ms/model", "peak MiB", "spilled");
    std::vector<Result> results;
    for (std::size_t k = 0; k < std::size(scenarios); ++k) {
        results.push_back(measure_scenario(root, scenarios[k], repeat, folders[k]));
        print(results.back());
    }
    // The indexes here and below are positions in scenarios: 0 baseline, 1 and 2 the full runs, 3
    // and 4 the same two with small buffers. Reordering the table changes what is compared.
    std::printf("\nfull / baseline wall time: %.1f (models: %d / %d)\n", results[1].best.wall / results[0].best.wall,
                results[1].best.models, results[0].best.models);
    std::printf("200,000 / 100,000 cases wall time: %.2f\n", results[2].best.wall / results[1].best.wall);
    std::printf("16 MiB buffers: <base>.cor identical to the full run's: %s\n",
                results[3].cor_hash == results[1].cor_hash ? "yes" : "NO");
    std::printf("16 MiB buffers: peak 200,000 / 100,000 cases: %.2f\n",
                static_cast<double>(results[4].best.peak_kib) / static_cast<double>(results[3].best.peak_kib));
    if (!keep) std::filesystem::remove_all(root);
    return 0;
}
