// The stand-in driver: dravlin SETUP /batch. The engine's path comes from
// KALV_IMPUTE_PROGRAM. Every start adds its arguments to <driver>.trace
// beside the driver, so that a test can tell whether it was ever started.
// With KALV_STANDIN_STOP=TERM (or HUP) it stands for a driver at work when
// the run is stopped: it starts a helper of its own, writes both process ids
// to <driver>.pids, sends that signal to the program that started it and
// waits, with its helper, until a signal ends them.
#include "standin_driver.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

[[noreturn]] void stop_the_run_and_wait(const std::string& driver, const char* name) {
    const int signal_number = std::strcmp(name, "HUP") == 0 ? SIGHUP : SIGTERM;
    const pid_t helper = fork();
    if (helper == 0) {
        for (;;) pause();
    }
    {
        std::ofstream pids(driver + ".pids");
        pids << getpid() << ' ' << helper << '\n';
    }
    kill(getppid(), signal_number);
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    {
        std::ofstream trace(std::string(argv[0]) + ".trace", std::ios::app);
        for (int i = 1; i < argc; ++i) trace << argv[i] << (i + 1 < argc ? " " : "\n");
    }
    if (const char* stop = std::getenv("KALV_STANDIN_STOP"); stop != nullptr && *stop != '\0')
        stop_the_run_and_wait(argv[0], stop);
    const char* impute = std::getenv("KALV_IMPUTE_PROGRAM");
    return standin::run_driver(argv[1], impute == nullptr ? "" : impute);
}
