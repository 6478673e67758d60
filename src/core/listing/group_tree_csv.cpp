/*
 * Keeps one shared tree, built on first use.
 */
#include "core/listing/group_tree_csv.h"

namespace kalv::core {

GroupTreeCsv& group_tree_csv() {
    static GroupTreeCsv tree;
    return tree;
}

// Swapping frees the buffer too; clear() would keep its capacity.
void clear_group_tree_csv() { std::vector<std::string>().swap(group_tree_csv().lines); }

}  // namespace kalv::core
