// The start of a batch run whose statements stand at the end of many run
// files: &INCLUDE chains 200, 2,000 and 20,000 deep (each file includes the
// next, the last runs USTATS on the sortdata example) and a run file of
// 20,000 &INCLUDE lines naming distinct empty files before the same USTATS.
// The run looks over every file before it starts and then opens each again;
// a start in time linear in the files read keeps the time per file flat.
// Best of N: wall and CPU time of the whole run, time per file and peak
// resident memory of the child.
//
//   bench_run_start [--repeat N] [--timeout SECONDS] [--program KALVENSTAT]
//                   [--only NAME]
// --program measures another build (the one before a change); a run still
// going after --timeout seconds (default 600) is ended and shown as such.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Scenario {
    const char* name;
    int files;    // included files
    bool nested;  // a chain; else a flat list in the run file
};

struct Measure {
    double wall = 0.0, cpu = 0.0;
    long peak_kib = 0;
    int code = -1;
    bool ended = false;  // past the timeout
};

const char* const kUstats = "USTATS DICTIN=sortdata.dic DATAIN=sortdata.dat\r\nScores\r\nVARS=V4\r\n";

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string include_name(int k) { return "i" + std::to_string(k) + ".inc"; }

void write_scenario(const std::string& folder, const Scenario& scenario) {
    std::filesystem::create_directories(folder);
    for (const char* name : {"sortdata.dic", "sortdata.dat"})
        std::filesystem::copy_file(std::string(KALV_E2E_DIR) + "/sortdata_basic/" + name, folder + name,
                                   std::filesystem::copy_options::overwrite_existing);
    std::string job = "SET DP=.\r\n";
    if (scenario.nested) {
        job += "&INCLUDE " + include_name(1) + "\r\n";
        for (int k = 1; k < scenario.files; ++k)
            write_file(folder + include_name(k), "&INCLUDE " + include_name(k + 1) + "\r\n");
        write_file(folder + include_name(scenario.files), kUstats);
    } else {
        for (int k = 1; k <= scenario.files; ++k) {
            job += "&INCLUDE " + include_name(k) + "\r\n";
            write_file(folder + include_name(k), "");
        }
        job += kUstats;
    }
    write_file(folder + "job.run", job);
}

Measure run_once(const std::string& program, const std::string& folder, double timeout) {
    std::filesystem::remove(folder + "job.lst");
    for (const char* marker : {"KALV_STOP90", "KALV_STOP50"}) std::filesystem::remove(folder + marker);
    std::string binary = program;
    std::string job = "job.run";
    std::string listing = "job.lst";
    char* argv[] = {binary.data(), job.data(), listing.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);

    Measure measure;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, binary.c_str(), &actions, nullptr, argv, environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage = {};
    for (;;) {
        if (wait4(child, &status, WNOHANG, &usage) == child) break;
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (waited > timeout && !measure.ended) {
            kill(child, SIGKILL);
            measure.ended = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    measure.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measure.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                  usage.ru_stime.tv_usec * 1e-6;
    measure.peak_kib = usage.ru_maxrss;
    measure.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return measure;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    double timeout = 600.0;
    std::string program = KALVENSTAT_BINARY;
    std::string only;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--repeat") == 0 && k + 1 < argc) repeat = std::atoi(argv[++k]);
        if (std::strcmp(argv[k], "--timeout") == 0 && k + 1 < argc) timeout = std::atof(argv[++k]);
        if (std::strcmp(argv[k], "--program") == 0 && k + 1 < argc) program = argv[++k];
        if (std::strcmp(argv[k], "--only") == 0 && k + 1 < argc) only = argv[++k];
    }
    std::string root = "/tmp/run_start_bench-XXXXXX";
    if (mkdtemp(root.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    root += "/";
    const Scenario scenarios[] = {
        {"chain-200", 200, true},
        {"chain-2000", 2000, true},
        {"chain-20000", 20000, true},
        {"flat-20000", 20000, false},
    };
    std::printf("%s\n%-12s %7s %10s %10s %12s %10s %5s\n", program.c_str(), "scenario", "files", "wall s", "cpu s",
                "us per file", "peak MiB", "exit");
    for (const Scenario& scenario : scenarios) {
        if (!only.empty() && only != scenario.name) continue;
        const std::string folder = root + scenario.name + "/";
        write_scenario(folder, scenario);
        Measure best;
        for (int k = 0; k < repeat; ++k) {
            const Measure measure = run_once(program, folder, timeout);
            if (k == 0 || measure.wall < best.wall) best = measure;
            if (measure.ended) break;
        }
        if (best.ended) {
            std::printf("%-12s %7d   > %6.0f (ended)\n", scenario.name, scenario.files, timeout);
        } else {
            std::printf("%-12s %7d %10.3f %10.3f %12.1f %10.1f %5d\n", scenario.name, scenario.files, best.wall,
                        best.cpu, 1e6 * best.wall / scenario.files, best.peak_kib / 1024.0, best.code);
        }
        std::fflush(stdout);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::remove_all(root);
    return 0;
}
