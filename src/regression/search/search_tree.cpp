// SEARCH's group tree: the indented outline "Group Tree Structure", one line
// per group in depth-first order, and the same tree laid out as a grid of
// spreadsheet cells, which a CSV save of the output puts in place of the rest
// of the listing.
#include "regression/search/search.h"

#include "core/listing/group_tree_csv.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

namespace kalv::regression {
namespace {

constexpr double kShownCodeShare = 0.1;  // percent below which a dependent code is left out
constexpr std::string_view kFormattingHint =
    "To complete the formatting of the tree, select all Group cells and center, wrap text, and box. "
    "Adjust widths to accomodate means or codes as desired.";
constexpr std::string_view kConnectingHint =
    "Select empty cells between each pair of boxes on the same row and add top border to connect the "
    "splits. Compact by shifting branches left where possible.";

// The codes that send cases to group g from its parent's split.
std::vector<int> side_codes(int g) {
    const SearchSplitRecord& split = search_state().split(g / 2);
    const int f = split.FirstCount;
    const auto first = split.Codes.begin() + 1;
    if (g % 2 == 0) return std::vector<int>(first, first + f);
    return std::vector<int>(first + f, first + split.Codes[0]);
}

// The group's statistics after its counts; for the categorical analyses the
// list of dependent codes, which sets ContinuationColumn where it begins.
void append_statistics(std::string& line, const double* row, int level) {
    SearchState& state = search_state();
    const auto general = [](double value) { return core::format_general(value, 0, 6); };
    switch (state.Options.Analysis) {
        case SearchAnalysis::Means:
            line += " Mean=" + general(search_shown_value(row, 2));
            state.ContinuationColumn = 2 * level + 2;
            break;
        case SearchAnalysis::Regression:
            line += " Mean(Y)=" + general(search_shown_value(row, 2)) + " Mean(Z)=" +
                    general(search_shown_value(row, 4)) + " Slope=" + general(row[6]);
            state.ContinuationColumn = 2 * level + 2;
            break;
        default: {
            line += " Dependent codes: ";
            state.ContinuationColumn = static_cast<int>(line.size()) + 1;
            bool any = false;
            for (int k = 1; k <= state.K(); ++k) {
                const double share = row[kGroupSw] != 0.0 ? 100.0 * row[1 + k] / row[kGroupSw] : 0.0;
                if (share < kShownCodeShare) continue;
                line += std::to_string(state.code_at(k)) + "=" + core::format_fixed(share, 0, 1) + "%,";
                any = true;
            }
            if (any) line.back() = ' ';
            line = std::string(core::trim_right(line));
            break;
        }
    }
}

// The outline's line of group g at `level`, printed; returns it as built,
// or nothing when a page break was cancelled.
std::optional<std::string> print_group_line(int g, int level) {
    const SearchState& state = search_state();
    const double* row = state.group_row(g);
    std::string line;
    if (g == 1) {
        line = "0Group 1 All Cases";
    } else {
        if (core::listing_state().LineCount + 2 >= core::session_settings().PageLength) {
            core::start_new_page();
            if (core::run_status().CancelFlag) return std::nullopt;
        }
        const int position = state.predictor(state.split(g / 2).Predictor).ListPosition;
        line = std::string(static_cast<std::size_t>(2 * level - 1), ' ') + "Group " + std::to_string(g) + "  " +
               search_variable_label(state.variable_at(position));
    }
    const double n = std::trunc(row[kGroupN]);
    line += " N=" + core::format_int(static_cast<long long>(n), 0);
    if (g != 1) line += " (" + core::format_fixed(100.0 * n / state.group_row(1)[kGroupN], 0, 1) + "%)";
    if (state.Options.WeightPosition != 0) {
        // Rounded to three decimals, then cut after the first.
        const std::string sum = core::format_fixed(row[kGroupSw], 0, 3);
        line += " Sum(WT)=" + sum.substr(0, sum.size() - 2);
    }
    append_statistics(line, row, level);
    if (g == 1) {
        print_folded_line(line, static_cast<int>(line.size()) < core::session_settings().PageWidth);
    } else {
        const int position = state.predictor(state.split(g / 2).Predictor).ListPosition;
        line += "  " + search_variable_name(position) + " CODES";
        line = print_search_code_list(line, side_codes(g));
    }
    if (core::run_status().CancelFlag) return std::nullopt;
    return line;
}

// A grid cell from the line as built: blanks squeezed, the dependent-code
// list moved behind the split description, in double quotes.
std::string cell_text(std::string line) {
    if (!line.empty() && line[0] != ' ') line[0] = ' ';
    line.resize(static_cast<std::size_t>(core::squeeze_blanks(line, ' ')));
    std::replace(line.begin(), line.end(), '?', ' ');
    const std::size_t t = line.find("Dependent");
    if (t != std::string::npos && t >= 1) {
        const std::size_t q = line.rfind('%');
        const std::size_t H = core::trim_right(line).size();
        std::string padded = line + "  ";
        line = padded.substr(0, t) + padded.substr(q + 1, H > q + 1 ? H - q - 1 : 0) + padded.substr(t - 1, q - t + 3);
        line.resize(static_cast<std::size_t>(core::squeeze_blanks(line, ' ')));
    }
    return "\"" + std::string(core::trim(line)) + "\"";
}

struct GridColumn {
    int level = 0;  // 0: a spacer
    std::string cell;
};

void write_grid(const std::vector<GridColumn>& columns, int depth) {
    const char delimiter = core::session_state().CsvDelimiter;
    std::vector<std::string>& lines = core::group_tree_csv().lines;
    // A hint is a blank field and its text, once the line is quoted.
    const std::string blank_field = std::string(" \"") + delimiter + "\"";
    lines = {std::string(core::kCsvQuotedLines), " ", "Group Tree", " ", blank_field + std::string(kFormattingHint),
             blank_field + std::string(kConnectingHint), " ", std::string(core::kCsvRawLines)};
    const std::size_t M = columns.size();
    lines.push_back(std::string(M / 2 + 1, delimiter) + columns.front().cell);
    for (int level = 2; level <= depth; ++level) {
        std::string row;
        for (const GridColumn& column : columns) {
            row += delimiter;
            if (column.level == level) row += column.cell;
        }
        row.erase(row.find_last_not_of(delimiter) + 1);
        lines.push_back(std::move(row));
    }
}

}  // namespace

void print_search_group_tree() {
    SearchState& state = search_state();
    core::clear_group_tree_csv();
    try {
        core::start_new_page();
        if (core::run_status().CancelFlag) return;
        core::print_line("0Group Tree Structure");

        // Depth first, each group before its children, the first child's
        // subtree before the second child.
        std::vector<std::pair<int, int>> pending = {{1, 1}};  // group, level
        std::vector<GridColumn> columns;
        int previous_level = 0;
        int depth = 1;
        while (!pending.empty()) {
            const auto [g, level] = pending.back();
            pending.pop_back();
            const std::optional<std::string> line = print_group_line(g, level);
            if (!line) return;
            // One level climbed back to a second child: a spacer column first.
            if (previous_level - level == 1) columns.push_back({});
            columns.push_back({level, cell_text(*line)});
            previous_level = level;
            depth = std::max(depth, level);
            const double status = state.group_row(g)[status_slot(state)];
            if (status > 0.0) {
                const SearchSplitRecord& split = state.split(static_cast<int>(status));
                pending.push_back({split.SecondChild, level + 1});
                pending.push_back({split.FirstChild, level + 1});
            }
        }
        write_grid(columns, depth);
    } catch (const std::bad_alloc&) {
        core::clear_group_tree_csv();
        core::check_allocation(1);
        core::print_line("0Tree skipped.");
    }
}

}  // namespace kalv::regression
