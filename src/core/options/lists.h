// Variable numbers and lists of variables, integers and reals as users write
// them: V12 or 12 a dictionary variable, R3 or -3 a recode result variable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

struct LogicalFile;

// The largest VariableList.
inline constexpr int kVariableListCapacity = 64000;

// "V5", "+5", "5" give 5; "R5", "-5" give -5; empty gives 0. On error:
// InvalidValue (1600000000) and `error` set.
int parse_variable_number(std::string_view text, bool& error);

// "V" or "R" and the absolute value, blank-padded to `width` (right-justified
// when asked).
std::string format_variable_number(int number, int width, bool right_justify);

// Reads a variable list into `list` (at most `maximum` entries); returns the
// count: -1 for ALL, negative for a list of pairs. 0 separates sub-lists.
int parse_variable_list(std::vector<int>& list, std::string_view text, int maximum, bool& error);

// A plain list of variables: as parse_variable_list, with ALL, pairs and "/"
// sub-lists an error too. Returns the count (0 for an empty text).
int parse_plain_variable_list(std::vector<int>& list, std::string_view text, int maximum, bool& error);

// Integers with ranges (3-1 gives 3, 2, 1); returns the count.
int parse_integer_list(std::vector<int>& values, std::string_view text, int maximum, bool& error);

// Real numbers; returns the count.
int parse_number_list(std::vector<double>& values, std::string_view text, int maximum,
                      bool& error);

// Writes the value-label records of a LABELS string ("1=Male,2=Female") to
// `output`; `sequence` advances by 10 per record. Errors ask for a correction.
void parse_labels_string(LogicalFile& output, std::string& text, int variable_number,
                         int second_number, int& sequence);

}  // namespace kalv::core
