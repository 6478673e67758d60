#include "core/sort/command_work_arrays.h"

namespace kalv::core {

CommandWorkArrays& command_work_arrays() {
    static CommandWorkArrays arrays;
    return arrays;
}

void free_command_work_arrays() {
    CommandWorkArrays& arrays = command_work_arrays();
    // swap with empty vectors so the memory itself goes back
    std::vector<std::vector<SparseTableCell>>().swap(arrays.lists);
    arrays.count = 0;
}

}  // namespace kalv::core
