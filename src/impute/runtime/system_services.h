// The engine's few calls on the system besides files: the clock, the
// available memory and temporary files.
#pragma once

#include <cstdint>
#include <string>

namespace impute::runtime {

// The current local date and time in 24 characters, "Fri Jan  2 03:04:05 2026"
// (C locale). KALV_FIXED_CLOCK ("YYYY-MM-DD HH:MM:SS") fixes it for tests.
std::string current_time_text();

// Available physical memory in bytes. Tests fix it with
// set_available_memory_for_testing, or the binary with the environment
// variable KALV_IMPUTE_AVAILABLE_MEMORY (bytes).
std::int64_t available_physical_memory();
void set_available_memory_for_testing(std::int64_t bytes);  // 0: back to the system's figure

// Creates and opens a new file with a unique name in $TMPDIR (the system's
// temporary folder when unset). Returns its descriptor and sets name, or -1.
int create_temporary_file(std::string& name);

}  // namespace impute::runtime
