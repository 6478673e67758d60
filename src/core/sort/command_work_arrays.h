// CommandWorkArrays: the sparse cell lists a command leaves behind it (one per
// table or plot, plus a spare), freed by the statement loop before the next statement.
#pragma once

#include "core/sort/sort.h"

#include <vector>

namespace kalv::core {

struct CommandWorkArrays {
    std::vector<std::vector<SparseTableCell>> lists;  // the last one is the spare
    int count = 0;                                    // lists that free_command_work_arrays releases
};

CommandWorkArrays& command_work_arrays();

// Releases every list and the array itself.
void free_command_work_arrays();

}  // namespace kalv::core
