// In-place Shell sorts, ordered lists kept by binary search, and the sparse
// cell list in which cross-tabulations accumulate their counts and weights.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

// One element of a sparse cell list. Element 0 of a list is its header:
// first_code = cells in use, second_code = capacity; cells 1..in use follow in
// ascending (first_code, second_code) order.
struct SparseTableCell {
    std::int32_t first_code = 0;   // row code
    std::int32_t second_code = 0;  // column code
    std::int32_t count = 0;        // cases added to the cell
    double weight_sum = 0.0;       // sum of their weights
};

// Ascending; texts compare as blank-padded strings in character-code order.
void sort_strings_shell(std::vector<std::string>& texts);

// Ascending.
void sort_ints_shell(std::vector<std::int32_t>& values);

// Ascending.
void sort_doubles_shell(std::vector<double>& values);

// Ascending or descending; tags[i] moves with values[i] (both the same size).
void sort_doubles_with_tags(std::vector<double>& values, std::vector<std::int16_t>& tags,
                            bool ascending);
// The same order with 32-bit tags, for more than 32767 items.
void sort_doubles_with_tags(std::vector<double>& values, std::vector<std::int32_t>& tags,
                            bool ascending);

// 1-based position of value in the ascending list; when absent, 0, or with
// insert the vector grows by one and the new value's position is returned.
int find_or_insert_sorted_int(std::vector<std::int32_t>& list, std::int32_t value,
                              bool insert);

// As find_or_insert_sorted_int on texts of element_length characters; the key is
// cut or blank-padded to that length before it is compared and stored.
int find_or_insert_sorted_string(std::vector<std::string>& list, std::string_view key,
                                 bool insert, int element_length);

// Adds one case of the given weight to the cell (first_code, second_code), making
// the cell when absent; returns true (full) and changes nothing when a new cell
// is needed but the list is at capacity. The vector grows when it has no spare element.
bool accumulate_cell(std::vector<SparseTableCell>& list, std::int32_t first_code,
                     std::int32_t second_code, double weight);

}  // namespace kalv::core
