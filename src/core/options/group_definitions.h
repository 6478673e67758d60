// Group definitions of the REPETITION= and GROUPS= options:
// "Vn=list1[$name1]/list2$name2/..." puts the cases whose value of variable n
// lies in list 1 into group 1, and so on, each group optionally named.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kalv::core {

inline constexpr int kMaxGroupValues = 126;
inline constexpr int kMaxGroups = 25;
inline constexpr std::size_t kGroupLabelLength = 24;
inline constexpr std::size_t kRepetitionStatementLength = 256;

// Separators of the value entries.
inline constexpr char kNewGroupEntry = '/';   // the entry opens a group
inline constexpr char kSameGroupEntry = '0';  // the entry continues the group
inline constexpr char kRangeUpperEntry = '-'; // the upper end of a range begun by the entry before

struct GroupDefinition {
    int ValueCount = 0;
    std::array<std::int16_t, kMaxGroupValues> Values{};  // in the order written; ranges low, high
    std::array<char, kMaxGroupValues> Separators{};
    std::array<std::string, kMaxGroups> Labels;          // at most 24 characters; empty when not given
    int Variable = 0;                                    // the grouping variable
};

struct GroupDefinitionState {
    GroupDefinition Definition;            // the session's one definition
    std::string RepetitionStatementText;   // the last text compiled, squeezed
};

GroupDefinitionState& group_definition_state();

// Compiles `text` (squeezed in place) into `definition` and keeps it as the
// repetition statement text. On success sets `variable` and `group_count`;
// on a fault reports it and sets `error`.
void parse_group_definition(GroupDefinition& definition, std::string& text, int& variable,
                            int& group_count, bool& error);

// The group (1..25) of the first entry holding `value`; 0 when none does.
int find_value_group(int value, const GroupDefinition& definition);

// The group's label; empty for an unnamed group or a group outside 1..25.
std::string get_group_label(int group, const GroupDefinition& definition);

// The repetition statement text as last compiled.
std::string get_group_definition_text();

}  // namespace kalv::core
