// GroupTreeCsv: the spreadsheet grid of the last command's group tree
// (SEARCH), held for the session until the next statement. Saving the
// command's output as a CSV file puts it in place of the listing from the
// line "Group Tree Structure" on. Its lines come in two modes: after a line
// "CSV_QLINE" each line is the text of one quoted field, after "CSV_LINE"
// each line is a finished CSV record; the first lines are in quote mode.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

inline constexpr std::string_view kCsvQuotedLines = "CSV_QLINE";
inline constexpr std::string_view kCsvRawLines = "CSV_LINE";

struct GroupTreeCsv {
    std::vector<std::string> lines;  // empty: no tree
};

GroupTreeCsv& group_tree_csv();

// Empties it (the statement loop, before each statement).
void clear_group_tree_csv();

}  // namespace kalv::core
