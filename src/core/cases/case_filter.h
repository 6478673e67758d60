// The INCLUDE/EXCLUDE case filter: compiled from its statement once per
// command, then asked by the case reader about every record.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace kalv::core {

inline constexpr int kMaxFilterGroups = 10;
inline constexpr int kMaxFilterValues = 100;
inline constexpr std::size_t kFilterTextLength = 8;  // characters of a text value that count

struct CaseFilter {
    int GroupCount = 0;  // 0: no filter
    std::array<int, kMaxFilterGroups> Variable{};
    std::array<int, kMaxFilterGroups> ValueCount{};
    std::array<int, kMaxFilterGroups> Position{};  // the variable's entry, set by variable selection
    char Kind = 'I';                               // 'I' INCLUDE, 'E' EXCLUDE
    // 'A': AND-joined to the next group; 'O': the group ends an AND-run.
    std::array<char, kMaxFilterGroups> Connector{};
    // The value entries of all groups back to back; a text holds its 8 characters.
    std::array<double, kMaxFilterValues> Value{};
    // '=' equal (or a range's upper bound), '<', '>', '-' a range's lower bound.
    std::array<char, kMaxFilterValues> Operator{};
    std::array<bool, kMaxFilterValues> IsText{};  // the entry was written in quotes
};

// The session's filter.
CaseFilter& case_filter();

// No filter: group count 0.
void clear_case_filter();

// Compiles a statement already squeezed and upper-cased outside quotes, which
// begins "INCLUDE" or "EXCLUDE", into `filter`. Returns the error message, empty
// on success; a failed compilation leaves group count 0.
std::string compile_filter_statement(std::string_view statement, CaseFilter& filter);

// The filter's variables in group order (the case reader reads them first).
std::span<const int> filter_variables();

// The 8-byte value of a text field as the filter compares it: its first 8
// characters, blank-padded.
double filter_text_value(std::string_view text);

// True when the case is kept. `values` are the filter variables' values in
// group order; a text field's value comes from filter_text_value.
bool passes_filter(std::span<const double> values);

}  // namespace kalv::core
