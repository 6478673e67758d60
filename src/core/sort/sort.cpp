/*
 * Sorts vectors in place, keeps ordered lists without duplicates, and adds weighted cases to
 * sparse cell lists. The public sorts differ only in the comparison they hand to one Shell sort;
 * tagged values are first paired with their tags so both move together. The list functions share
 * one binary search whose sign tells a hit from an insertion point, so a miss needs no second
 * search. That search relies on its input already being in ascending order, which the insertions
 * preserve.
 */
#include "core/sort/sort.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kalv::core {

namespace {

// Gap sequence 2^k - 1 starting at 2^(m-1) - 1, where 2^m is the smallest power
// of two not below the count; the last pass always has gap 1. Each pass is an
// insertion sort that moves an element down only while the one a gap below is
// strictly greater, so equal elements keep their order within a pass.
template <typename T, typename Greater>
void shell_sort(std::vector<T>& items, Greater greater) {
    const std::size_t count = items.size();
    if (count < 2) return;
    std::size_t power = 1;
    while (power < count) power *= 2;
    // For 10 items power is 16 and the gaps run 7, 3, 1. For 2 items power / 2 - 1 would be 0, so
    // the gap is held at 1.
    std::size_t gap = std::max<std::size_t>(power / 2 - 1, 1);
    while (true) {
        for (std::size_t i = gap; i < count; ++i) {
            T item = std::move(items[i]);
            std::size_t j = i;
            // Testing j >= gap first keeps the unsigned j - gap from wrapping below zero.
            while (j >= gap && greater(items[j - gap], item)) {
                items[j] = std::move(items[j - gap]);
                j -= gap;
            }
            items[j] = std::move(item);
        }
        if (gap == 1) break;
        gap /= 2;
    }
}

// Compares as if the shorter text were blank-padded to the longer one's length.
int compare_padded(std::string_view a, std::string_view b) {
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        // Compared as unsigned so that bytes above 127 follow the ASCII characters even where char
        // is signed.
        const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

// Binary search over the 1-based positions first..last of an ascending sequence;
// compare(p) < 0 when the element at p lies below the key. Returns the position
// found, or minus the insertion point when absent.
template <typename Compare>
int binary_search_position(int first, int last, Compare compare) {
    int low = first;
    int high = last + 1;  // half-open [low, high)
    while (low < high) {
        const int mid = (low + high - 1) / 2;
        const int order = compare(mid);
        if (order == 0) return mid;
        if (order < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    // Positions start at 1 in the callers, so a miss is always negative and cannot be mistaken for
    // a hit. Searching 10, 20, 30 for 25 tries positions 2 and 3 and returns -3.
    return -low;
}

}  // namespace

void sort_strings_shell(std::vector<std::string>& texts) {
    shell_sort(texts, [](const std::string& lower, const std::string& upper) {
        return compare_padded(lower, upper) > 0;
    });
}

void sort_ints_shell(std::vector<std::int32_t>& values) {
    shell_sort(values, [](std::int32_t lower, std::int32_t upper) { return lower > upper; });
}

void sort_doubles_shell(std::vector<double>& values) {
    shell_sort(values, [](double lower, double upper) { return lower > upper; });
}

namespace {

// Equal values can leave with their tags in another order, because passes with a wide gap may
// carry one past the other.
template <typename Tag>
void sort_tagged_doubles(std::vector<double>& values, std::vector<Tag>& tags, bool ascending) {
    // Elements beyond the shorter vector's length stay where they are.
    const std::size_t count = std::min(values.size(), tags.size());
    std::vector<std::pair<double, Tag>> items(count);
    for (std::size_t i = 0; i < count; ++i) items[i] = {values[i], tags[i]};
    if (ascending) {
        shell_sort(items, [](const auto& lower, const auto& upper) {
            return lower.first > upper.first;
        });
    } else {
        shell_sort(items, [](const auto& lower, const auto& upper) {
            return lower.first < upper.first;
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = items[i].first;
        tags[i] = items[i].second;
    }
}

}  // namespace

void sort_doubles_with_tags(std::vector<double>& values, std::vector<std::int16_t>& tags,
                            bool ascending) {
    sort_tagged_doubles(values, tags, ascending);
}

void sort_doubles_with_tags(std::vector<double>& values, std::vector<std::int32_t>& tags,
                            bool ascending) {
    sort_tagged_doubles(values, tags, ascending);
}

int find_or_insert_sorted_int(std::vector<std::int32_t>& list, std::int32_t value,
                              bool insert) {
    const int found = binary_search_position(1, static_cast<int>(list.size()), [&](int p) {
        const std::int32_t element = list[p - 1];
        return element < value ? -1 : (element > value ? 1 : 0);
    });
    if (found > 0) return found;
    if (!insert) return 0;
    // The insertion point is 1-based, hence the extra -1: a result of -3 inserts before index 2.
    list.insert(list.begin() + (-found - 1), value);
    return -found;
}

int find_or_insert_sorted_string(std::vector<std::string>& list, std::string_view key,
                                 bool insert, int element_length) {
    // With element_length 4, "AB" becomes "AB" and two blanks, and "ABCDE" becomes "ABCD". A
    // negative length counts as 0.
    std::string element(key.substr(0, static_cast<std::size_t>(std::max(element_length, 0))));
    element.resize(static_cast<std::size_t>(std::max(element_length, 0)), ' ');
    const int found = binary_search_position(1, static_cast<int>(list.size()), [&](int p) {
        return compare_padded(list[p - 1], element);
    });
    if (found > 0) return found;
    if (!insert) return 0;
    list.insert(list.begin() + (-found - 1), std::move(element));
    return -found;
}

bool accumulate_cell(std::vector<SparseTableCell>& list, std::int32_t first_code,
                     std::int32_t second_code, double weight) {
    // Without a header there is no capacity to use, so an empty list reports full.
    if (list.empty()) return true;
    // The header's count is held to the cells the vector really has, so the search stays within
    // bounds.
    const int in_use =
        std::clamp(list[0].first_code, 0, static_cast<int>(list.size()) - 1);
    const int capacity = list[0].second_code;
    const int found = binary_search_position(1, in_use, [&](int p) {
        const SparseTableCell& cell = list[p];
        if (cell.first_code != first_code) return cell.first_code < first_code ? -1 : 1;
        if (cell.second_code != second_code) return cell.second_code < second_code ? -1 : 1;
        return 0;
    });
    // An existing cell is updated before the capacity test, so a full list still accepts cases for
    // the cells it holds.
    if (found > 0) {
        list[found].count += 1;
        list[found].weight_sum += weight;
        return false;
    }
    if (in_use >= capacity) return true;
    const auto used_end = static_cast<std::size_t>(in_use) + 1;
    // Growth comes before the iterators are taken, since a resize may invalidate them.
    if (list.size() <= used_end) list.resize(used_end + 1);
    // No -1 here, because the header fills index 0 and cell positions equal indexes. With 3 cells
    // in use and a result of -2, cells 2 and 3 move to 3 and 4 and the new one goes in at 2. The
    // ranges overlap, so the move runs from the back.
    const auto at = list.begin() + (-found);
    std::move_backward(at, list.begin() + static_cast<std::ptrdiff_t>(used_end),
                       list.begin() + static_cast<std::ptrdiff_t>(used_end) + 1);
    *at = SparseTableCell{first_code, second_code, 1, weight};
    list[0].first_code = in_use + 1;
    return false;
}

}  // namespace kalv::core
