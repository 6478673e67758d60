// A fresh batch session for each fuzz input: shared state reset, nobody to
// answer prompts, output overwritten without a question, the listing going
// to a print file that drops it, small limits, and the input
// written there as a file a reader can be given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalv::fuzz {

// Resets the session for the next input; the scratch directory is the data directory.
void begin_fuzz_run();

// The scratch directory, ending with '/'.
const std::string& scratch_directory();

// Writes the bytes as `name` in the scratch directory; gives its path.
std::string write_scratch_file(std::string_view name, std::string_view bytes);
// The bytes of `name` in the scratch directory; empty when there is none.
std::string read_scratch_file(std::string_view name);

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Reads DICTIN and DATAIN as a command's data pass does: GETDIC of every
// variable (at most 64) with the output flags and missing-data option, then
// each case (at most 10000); stops at a failure.
void read_every_case(std::string_view flags, int missing_data_option);

// Aborts with the message: an invariant a command relies on does not hold.
[[noreturn]] void fuzz_invariant_failed(std::string_view what);

}  // namespace kalv::fuzz
