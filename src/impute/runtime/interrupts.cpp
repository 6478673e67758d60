#include "impute/runtime/interrupts.h"

#include <csignal>
#include <utility>

#include "impute/runtime/fp_traps.h"

namespace impute::runtime {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t quit_requested = 0;
struct sigaction previous_actions[3];
bool installed = false;
EventDispatcher event_dispatcher;

void on_quit_signal(int) { quit_requested = 1; }

}  // namespace

bool poll_for_interrupt() {
    check_fp_exception_flags();
    if (event_dispatcher && event_dispatcher()) return true;
    return quit_requested != 0;
}

void set_event_dispatcher(EventDispatcher dispatcher) { event_dispatcher = std::move(dispatcher); }

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

bool install_interrupt_handlers() {
    // Taken already (by the program, before its run), a stop asked for
    // meanwhile stands and ends the run at its first step.
    if (installed) return false;
    quit_requested = 0;
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    action.sa_flags = SA_RESTART;  // a read or write in progress goes on; the next poll stops the run
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_actions[i]);
    installed = true;
    return true;
}

void restore_interrupt_handlers() {
    if (!installed) return;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_actions[i], nullptr);
    installed = false;
}

}  // namespace impute::runtime
