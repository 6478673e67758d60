// Floating-point traps of a run: invalid operation, division by zero and
// overflow end the run with "Floating-point error - ...".
#pragma once

#include <cfenv>
#include <string>

namespace impute::runtime {

enum class FpErrorKind : int { Other = 0, Invalid = 1, DivideByZero = 2, Overflow = 3 };

// "Floating-point error" and " - Invalid number", " - Divide by zero" or " - Overflow".
std::string fp_error_message(FpErrorKind kind);

// Unmasks the three exceptions and installs the SIGFPE handler. Where the CPU
// cannot trap, the exception flags are cleared and tested instead by every
// interrupt poll and before close-down.
void enable_fp_traps();
// Masks every exception again and restores the signal's default; only when on.
void disable_fp_traps();
bool fp_traps_enabled();

// In flag-testing mode: ends the run when a watched exception flag is raised.
void check_fp_exception_flags();

// While it lives, the unit is as with the traps off and no flag raised, and
// afterwards as it was: the window's code (its events, the run window's
// text) runs in the middle of a run and must neither trap nor leave a flag
// that the engine would take for its own.
class FpTrapsHeld {
public:
    FpTrapsHeld() { std::feholdexcept(&saved_); }
    ~FpTrapsHeld() { std::fesetenv(&saved_); }
    FpTrapsHeld(const FpTrapsHeld&) = delete;
    FpTrapsHeld& operator=(const FpTrapsHeld&) = delete;

private:
    std::fenv_t saved_{};
};

// Test seam: behave as on a CPU that cannot trap.
void force_fp_flag_testing(bool on);

}  // namespace impute::runtime
