/*
 * Makes invalid operations, divisions by zero and overflows end the run instead of letting their
 * results spread. Where the unit can trap, SIGFPE reaches on_fp_signal, which hands the error kind
 * to the run guard. Where trapping is refused or flag testing is forced, such errors merely raise
 * flags, which stay up until check_fp_exception_flags is called and ends the run.
 */
#include "impute/runtime/fp_traps.h"

#include <cfenv>
#include <csignal>

#include "impute/runtime/run_guard.h"

namespace impute::runtime {
namespace {

constexpr int kWatched = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

bool traps_on = false;
bool testing_flags = false;  // the run tests flags instead of trapping
bool force_flag_testing = false;
struct sigaction previous_action {};

FpErrorKind kind_of_signal(int code) {
    switch (code) {
    case FPE_FLTINV: return FpErrorKind::Invalid;
    case FPE_FLTDIV: return FpErrorKind::DivideByZero;
    case FPE_FLTOVF: return FpErrorKind::Overflow;
    default: return FpErrorKind::Other;
    }
}

void on_fp_signal(int, siginfo_t* info, void*) {
    // Reset the unit; the guard ends the run outside the handler.
    std::feclearexcept(FE_ALL_EXCEPT);
    // traps_on stays true here, so enable_fp_traps does nothing until disable_fp_traps has run.
    fedisableexcept(FE_ALL_EXCEPT);
    return_to_guard_from_trap(static_cast<int>(kind_of_signal(info != nullptr ? info->si_code : 0)));
    // No run to return to: the default action ends the process.
    std::signal(SIGFPE, SIG_DFL);
}

}  // namespace

std::string fp_error_message(FpErrorKind kind) {
    std::string message = "Floating-point error";
    switch (kind) {
    case FpErrorKind::Invalid: message += " - Invalid number"; break;
    case FpErrorKind::DivideByZero: message += " - Divide by zero"; break;
    case FpErrorKind::Overflow: message += " - Overflow"; break;
    case FpErrorKind::Other: break;
    }
    return message;
}

void enable_fp_traps() {
    // A second call must not reach sigaction: it would save this file's own handler as
    // previous_action.
    if (traps_on) return;
    std::feclearexcept(FE_ALL_EXCEPT);
    struct sigaction action {};
    action.sa_sigaction = on_fp_signal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGFPE, &action, &previous_action) != 0) abort_with_error(nullptr);
    // When testing is forced, feenableexcept is not called at all, so the traps are not switched
    // on here.
    testing_flags = force_flag_testing || feenableexcept(kWatched) == -1;
    traps_on = true;
}

void disable_fp_traps() {
    if (!traps_on) return;
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    sigaction(SIGFPE, &previous_action, nullptr);
    traps_on = false;
    testing_flags = false;
}

bool fp_traps_enabled() { return traps_on; }

void check_fp_exception_flags() {
    if (!traps_on || !testing_flags) return;
    const int raised = std::fetestexcept(kWatched);
    if (raised == 0) return;
    std::feclearexcept(FE_ALL_EXCEPT);
    // Several flags can be up at once; invalid wins over divide by zero, and overflow is reported
    // only when it stands alone.
    FpErrorKind kind = FpErrorKind::Overflow;
    if (raised & FE_INVALID) {
        kind = FpErrorKind::Invalid;
    } else if (raised & FE_DIVBYZERO) {
        kind = FpErrorKind::DivideByZero;
    }
    abort_with_error(fp_error_message(kind));
}

// Takes effect at the next enable_fp_traps that finds the traps off.
void force_fp_flag_testing(bool on) { force_flag_testing = on; }

}  // namespace impute::runtime
