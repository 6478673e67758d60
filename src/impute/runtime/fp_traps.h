// Floating-point traps of a run: invalid operation, division by zero and
// overflow end the run with "Floating-point error - ...".
#pragma once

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

// Test seam: behave as on a CPU that cannot trap.
void force_fp_flag_testing(bool on);

}  // namespace impute::runtime
