// The recode executor: runs a loaded compiled set on the current case, and
// the session's random generator behind RAND.
#pragma once

#include "core/recode/recode_set.h"

#include <cstdint>
#include <vector>

namespace kalv::core {

// A run that executes more instructions (condition evaluations included)
// ends with "Instruction limit exceeded".
inline constexpr long kRecodeInstructionLimit = 10'000'000;
// Lowers (or restores) the instruction limit of later runs: the fuzz targets
// lower it, so that an endless loop costs them little.
void set_recode_instruction_limit(long limit);
// A record released more often ends with "Too many RELEASEs".
inline constexpr int kRecodeReleaseLimit = 1'000'000;

// What the run asks of the case reader; at most one is set.
struct RecodeRunFlags {
    bool reject = false;
    bool end_of_file = false;
    bool release = false;
};

// Runs `set` once on `variables` (the RecodeVariableTable, one entry per
// position of the set's variable list). The case reader sets
// set.header.RecodeEndOfFileFlag before the run. On a run-time error
// MessageText holds "Recoding error:  " and the reason (the caller adds the
// record number) and AbortFlag is set. Allocates nothing.
RecodeRunFlags run_recode_program(LoadedRecodeSet& set,
                                  std::vector<RecodeVariableEntry>& variables);

// Seeds the RAND generator, as the RECODE compiler does for RAND(n): n >= 1
// seeds it with n, n < 1 from the clock. The generator is SplitMix64 (one
// 64-bit word of state); a draw is its top 52 bits, centred, scaled into (0, 1).
// Before any seeding the state is as after seed_recode_random(1).
void seed_recode_random(std::int64_t n);

// What a set carries from one case to the next: its temporaries, its
// variables' values (CARRY keeps them) and the RAND generator. A pass read
// again starts from what its first reading started from.
struct RecodeCarriedState {
    std::vector<double> temporaries;
    std::vector<double> values;
    std::uint64_t random = 0;
};
RecodeCarriedState save_recode_state(const LoadedRecodeSet& set, const std::vector<RecodeVariableEntry>& variables);
void restore_recode_state(const RecodeCarriedState& state, LoadedRecodeSet& set,
                          std::vector<RecodeVariableEntry>& variables);

}  // namespace kalv::core
