// The writer of the compiled-set byte stream: the one serialiser of the
// format, shared by the RECODE compiler and the tests.
#pragma once

#include "core/recode/recode_set.h"

#include <vector>

namespace kalv::core {

// The byte stream of `set`, little-endian. The counts of the parts come from
// the vectors; truth_cell_count, temporary_count, default_decimals and
// tests_end_of_file from set.header. Names and labels are blank-padded to 24
// and 100 characters; the reserved words and bytes are 0.
std::vector<char> serialise_recode_set(const LoadedRecodeSet& set);

}  // namespace kalv::core
