// SEARCH's tree diagram: each group a box with its number, size and (for
// MEANS and REGRESSION on wide pages) statistics, each split a connector
// labelled with the predictor and the codes of each side. The tree is cut
// into bands of four levels, each drawn in CaseValues and printed on a page
// of its own.
#include "regression/search/search.h"

#include "core/cases/case_reader.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cstdint>

namespace kalv::regression {
namespace {

constexpr int kLevelsPerBand = 4;
constexpr int kWidestStatisticLess = 8;  // w below this leaves no valid statistic field
constexpr int kLegendColumn = 2;
constexpr int kLegendNameColumn = 20;

struct DiagramGeometry {
    int W = 0;  // width of the picture
    int h = 0;  // a box spans centre - h to centre + h
    int H = 0;  // lines per tree level
    int w = 0;  // width of a statistic
    bool statistics = false;  // MEANS and REGRESSION boxes show their statistics
    bool regression = false;
};

DiagramGeometry geometry() {
    const SearchState& state = search_state();
    DiagramGeometry g;
    g.W = core::session_settings().PageWidth - 16;
    int B = g.W / 8;
    if (B > 15) B = 16;
    g.h = (B - 2) / 2;
    g.w = B - 5;
    const SearchAnalysis analysis = state.Options.Analysis;
    g.regression = analysis == SearchAnalysis::Regression;
    g.statistics = (analysis == SearchAnalysis::Means || g.regression) && g.w >= kWidestStatisticLess;
    // Boxes without statistic lines are CHI's.
    g.H = !g.statistics ? 13 : g.regression ? 16 : 14;
    return g;
}

// "prefix" and the number in at most `digits` characters, asterisks when wider.
std::string label(std::string_view prefix, long long number, int digits) {
    std::string text = std::to_string(number);
    if (static_cast<int>(text.size()) > digits) text.assign(static_cast<std::size_t>(digits), '*');
    return std::string(prefix) + text;
}

void put_centred(const SearchDiagramBand& band, int line, int centre, std::string_view text) {
    band.put(line, centre - static_cast<int>(text.size()) / 2, text);
}

void put_borders(const SearchDiagramBand& band, int line, int centre, int h) {
    band.put(line, centre - h, "|");
    band.put(line, centre + h, "|");
}

// The box of group g at relative level d, centred on column c.
void draw_box(const SearchDiagramBand& band, const DiagramGeometry& geo, int g, int d, int c) {
    const SearchState& state = search_state();
    const double* row = state.group_row(g);
    const int h = geo.h;
    int line = geo.H * d + 3;
    band.put(line, c - h, std::string(static_cast<std::size_t>(2 * h + 1), '_'));
    if (g > 1) band.put(line, c, "|");
    // A label wider than its box (on narrow pages) is written over the borders.
    const auto labelled_line = [&](const std::string& text) {
        ++line;
        put_borders(band, line, c, h);
        put_centred(band, line, c, text);
    };
    labelled_line(label("GROUP ", g, 4));
    labelled_line(label("N=", static_cast<long long>(row[kGroupN]), 7));
    if (geo.statistics) {
        const auto statistic = [&](std::string_view name, double value) {
            ++line;
            band.put(line, c - h, "|" + std::string(name));
            band.put(line, c - h + 3, core::format_general(value, geo.w, value < 0.0 ? geo.w - 7 : geo.w - 6));
            band.put(line, c + h, "|");
        };
        statistic("Y=", search_shown_value(row, 2));
        if (geo.regression) {
            statistic("Z=", search_shown_value(row, 4));
            statistic("S=", row[6]);
        }
    }
    const int status = static_cast<int>(row[status_slot(state)]);
    if (status <= 0) {
        ++line;
        put_borders(band, line, c, h);
        band.put(line, c - 2, "FINAL");
        ++line;
        put_borders(band, line, c, h);
    } else {
        const SearchSplitRecord& split = state.split(status);
        const int variable = state.variable_at(state.predictor(split.Predictor).ListPosition);
        labelled_line(label("SPLIT ", status, 4));
        labelled_line("ON " + search_variable_label(variable));
    }
    ++line;
    band.put(line, c - h + 1, std::string(static_cast<std::size_t>(std::max(2 * h - 1, 0)), '_'));
    put_borders(band, line, c, h);
    if (status <= 0) return;

    // The connector to the children and the codes of each side.
    const SearchSplitRecord& split = state.split(status);
    band.put(++line, c, "|");
    band.put(++line, c, "|");
    if (d == kLevelsPerBand - 1) return;
    const int m = geo.W / (1 << (d + 2)) + 1;
    // The field between the children's centres, the predictor's name
    // centred in it (and clipped to the band when it is the wider).
    const int first = c - m - h;
    const int width = 2 * (m + h) + 1;
    band.put(line, first, std::string(static_cast<std::size_t>(width), '_'));
    const std::string name = search_variable_name(state.predictor(split.Predictor).ListPosition);
    band.put(line, first + (width - static_cast<int>(name.size())) / 2, name);
    ++line;
    const auto codes = split.Codes.data() + 1;
    draw_search_diagram_codes(band, line, c - m, h, std::span<const int>(codes, static_cast<std::size_t>(split.FirstCount)));
    draw_search_diagram_codes(band, line, c + m, h,
                              std::span<const int>(codes + split.FirstCount,
                                                   static_cast<std::size_t>(split.Codes[0] - split.FirstCount)));
}

void draw_legend(const SearchDiagramBand& band, const DiagramGeometry& geo) {
    int line = 4;
    band.put(line, kLegendColumn, "N=NUMBER OF CASES");
    if (geo.statistics) {
        band.put(++line, kLegendColumn, "Y=DEP. VAR. MEAN,");
        band.put(line, kLegendNameColumn, search_variable_name(1));
        if (geo.regression) {
            band.put(++line, kLegendColumn, "Z=COVARIATE MEAN");
            band.put(++line, kLegendColumn, "S=SLOPE");
        }
    }
    band.put(++line, kLegendColumn, "C=PREDICTOR CODES");
}

// One band: the group `top` at tree level `level` and three levels of its
// descendants; false when a page break was cancelled.
bool draw_band(const DiagramGeometry& geo, int top, int level) {
    const SearchState& state = search_state();
    core::start_new_page();
    if (core::run_status().CancelFlag) return false;
    core::print_line(" ");
    const int lines = kLevelsPerBand * geo.H - 3;
    core::case_values().require(static_cast<std::size_t>(geo.W) * static_cast<std::size_t>(lines));
    const SearchDiagramBand band{core::case_values().bytes(), geo.W, lines};
    band.clear();
    if (level > 1) band.put(1, geo.W / 2 + 1, "|");

    int kept = band.lines;
    std::vector<std::pair<int, long long>> groups = {{top, 1}};  // group, position index
    for (int d = 0; d < kLevelsPerBand; ++d) {
        if (groups.empty()) {
            kept = geo.H * (d + 1) - 3;
            break;
        }
        std::vector<std::pair<int, long long>> children;
        for (const auto& [g, e] : groups) {
            const long long centre = (2 * e + 1) * geo.W / (1LL << (d + 1)) - geo.W + 1;
            draw_box(band, geo, g, d, static_cast<int>(centre));
            const int status = static_cast<int>(state.group_row(g)[status_slot(state)]);
            if (status > 0) {
                children.emplace_back(state.split(status).FirstChild, 2 * e);
                children.emplace_back(state.split(status).SecondChild, 2 * e + 1);
            }
        }
        groups = std::move(children);
    }
    draw_legend(band, geo);
    for (int line = 1; line <= std::min(kept, band.lines); ++line) {
        std::string text(core::trim_right(band.line(line)));
        if (text.empty()) continue;
        // A trailing "_" would be taken for the mark that keeps a line whole.
        if (text.back() == '_') text += '_';
        core::print_line(text);
        if (core::run_status().CancelFlag) return false;
    }
    return true;
}

// The divided groups at tree level `level`, left to right (any group at level 1).
std::vector<int> band_tops(int level) {
    const SearchState& state = search_state();
    std::vector<int> tops;
    std::vector<std::pair<int, int>> pending = {{1, 1}};
    while (!pending.empty()) {
        const auto [g, l] = pending.back();
        pending.pop_back();
        const int status = static_cast<int>(state.group_row(g)[status_slot(state)]);
        if (l == level) {
            if (level == 1 || status > 0) tops.push_back(g);
            continue;
        }
        if (status <= 0) continue;
        pending.emplace_back(state.split(status).SecondChild, l + 1);
        pending.emplace_back(state.split(status).FirstChild, l + 1);
    }
    return tops;
}

}  // namespace

void SearchDiagramBand::clear() const {
    std::fill_n(buffer.begin(), static_cast<std::size_t>(width) * static_cast<std::size_t>(lines), ' ');
}

void SearchDiagramBand::put(int line, int column, std::string_view text) const {
    if (line < 1 || line > lines) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const long long at = static_cast<long long>(column) + static_cast<long long>(i);
        if (at < 1 || at > width) continue;
        buffer[static_cast<std::size_t>(line - 1) * static_cast<std::size_t>(width) + static_cast<std::size_t>(at - 1)] = text[i];
    }
}

std::string_view SearchDiagramBand::line(int line) const {
    return std::string_view(buffer.data() + static_cast<std::size_t>(line - 1) * static_cast<std::size_t>(width),
                            static_cast<std::size_t>(width));
}

void draw_search_diagram_codes(const SearchDiagramBand& band, int line, int centre, int h,
                               std::span<const int> code_indices) {
    const SearchState& state = search_state();
    const int first = centre - h + 1;
    const int last = centre + h - 1;
    if (last < first) return;
    std::string rows[2];
    const auto put = [&rows, first, last](int row, int column, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int at = column + static_cast<int>(i);
            if (at < first || at > last) continue;
            std::string& r = rows[row];
            if (r.size() < static_cast<std::size_t>(last - first + 1)) r.resize(static_cast<std::size_t>(last - first + 1), ' ');
            r[static_cast<std::size_t>(at - first)] = text[i];
        }
    };

    // The codes in their order, a code inside a run of consecutive codes
    // left out and the run's separator "-".
    std::vector<std::pair<char, std::string>> items;
    char separator = 0;
    for (std::size_t i = 0; i < code_indices.size(); ++i) {
        const int code = state.code_at(code_indices[i]);
        const bool inside_run = i > 0 && i + 1 < code_indices.size() &&
                                state.code_at(code_indices[i - 1]) == code - 1 &&
                                state.code_at(code_indices[i + 1]) == code + 1;
        if (inside_run) {
            separator = '-';
            continue;
        }
        items.emplace_back(separator, std::to_string(code));
        separator = ',';
    }
    int row = 0;
    int column = first;
    put(row, column, "C=");
    column += 2;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const char mark = items[i].first;
        const std::string& text = items[i].second;
        if (mark != 0) put(row, column++, std::string(1, mark));
        const bool more = i + 1 < items.size();
        const auto fits = [&] {
            const int end = column + static_cast<int>(text.size()) - 1;
            return end < last || (end == last && !more);
        };
        if (!fits() && row == 0) {
            row = 1;
            column = first;
        }
        if (!fits()) {
            // The list ends in "....", inside the field however little is left.
            put(row, std::min(column, last - 3), "....");
            break;
        }
        put(row, column, text);
        column += static_cast<int>(text.size());
    }
    // The last line used is centred in the field.
    std::string& used = rows[row];
    used.resize(static_cast<std::size_t>(core::squeeze_blanks(used, ' ')));
    used = std::string(core::trim(used));
    const int width = last - first + 1;
    for (int r = 0; r <= row; ++r) {
        const int shift = r == row ? std::max(0, (width - static_cast<int>(rows[r].size())) / 2) : 0;
        band.put(line + r, first + shift, rows[r].substr(0, static_cast<std::size_t>(width)));
    }
}

void print_search_tree_diagram() {
    const SearchState& state = search_state();
    const DiagramGeometry geo = geometry();
    if (geo.W < 1) return;
    core::print_line("[PLOT]");
    const int deepest = 3 * ((state.GroupCount + 5) / 6);
    for (int level = 1;; level += kLevelsPerBand - 1) {
        bool drew = false;
        for (int top : band_tops(level)) {
            if (!draw_band(geo, top, level)) return;
            drew = true;
        }
        if (!drew || level + kLevelsPerBand - 1 > deepest) break;
    }
    core::print_line("[END]");
}

}  // namespace kalv::regression
