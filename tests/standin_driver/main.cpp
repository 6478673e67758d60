// The stand-in driver: dravlin SETUP /batch. The engine's path comes from
// KALV_IMPUTE_PROGRAM. Every start adds its arguments to <driver>.trace
// beside the driver, so that a test can tell whether it was ever started.
// With KALV_STANDIN_STOP=TERM (or HUP) it stands for a driver at work when
// the run is stopped: it starts a helper of its own, writes both process ids
// to <driver>.pids, sends that signal to the program that started it and
// waits, with its helper, until a signal ends them. With KALV_STANDIN_AGAIN
// set as well (TERM, HUP or INT) both outlast the signal passed on to them:
// the helper ignores it, and the driver, when it comes, creates
// <driver>.again and sends the program that signal, so that only the kill
// at the end of the program's wait ends them.
#include "standin_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int signal_named(const char* name) {
    if (std::strcmp(name, "HUP") == 0) return SIGHUP;
    if (std::strcmp(name, "INT") == 0) return SIGINT;
    return SIGTERM;
}

// Set before the handler is installed; the handler uses only open, close and kill.
std::string again_marker;
int again_signal = 0;

void signal_the_run_again(int) {
    const int marker = open(again_marker.c_str(), O_WRONLY | O_CREAT, 0644);
    if (marker >= 0) close(marker);
    kill(getppid(), again_signal);
}

[[noreturn]] void stop_the_run_and_wait(const std::string& driver, const char* name, const char* again) {
    const int signal_number = signal_named(name);
    if (again != nullptr && *again != '\0') {
        again_marker = driver + ".again";
        again_signal = signal_named(again);
        signal(signal_number, signal_the_run_again);
    }
    const pid_t helper = fork();
    if (helper == 0) {
        if (again_signal != 0) signal(signal_number, SIG_IGN);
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
        stop_the_run_and_wait(argv[0], stop, std::getenv("KALV_STANDIN_AGAIN"));
    const char* impute = std::getenv("KALV_IMPUTE_PROGRAM");
    return standin::run_driver(argv[1], impute == nullptr ? "" : impute);
}
