// ITEM_ANALYSIS's data pass and summaries. Items and test scores are summed
// about the group's first respondent, so that scores sharing their leading
// digits keep the digits in which they differ; for whole-number items every
// sum of deviations is exact.
#include "factor/item_analysis/item_analysis.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/shifted_sums.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace kalv::factor {
namespace {

constexpr int kNoGroupYet = -1500000000;

bool cancelled() { return core::run_status().CancelFlag; }

bool page_is_full(int lines) {
    const int length = core::session_settings().PageLength;
    return length > 0 && core::listing_state().LineCount + lines >= length;
}

// The accumulators of one group: each item and the test score about their
// first values, and each item's products with the test score about them.
struct GroupSums {
    std::vector<core::ShiftedMoments> items;
    core::ShiftedMoments test;
    std::vector<double> sxt;  // sum of (x - item origin)(T - test origin)
    long long accepted = 0;
    long long deleted = 0;

    explicit GroupSums(int k) : items(static_cast<std::size_t>(k)), sxt(static_cast<std::size_t>(k)) {}
    void clear() {
        std::fill(items.begin(), items.end(), core::ShiftedMoments{});
        test = core::ShiftedMoments{};
        std::fill(sxt.begin(), sxt.end(), 0.0);
        accepted = deleted = 0;
    }
};

// A printed column that widens for large values, and where its added blanks
// go in its lines: before `start` (0-based, carriage control included).
struct WideColumn {
    core::NumberColumn number;
    std::size_t start;
};

// The heading line with each column's added blanks, right to left. A
// position inside a word moves to the word's end: a heading overhangs its
// column on the right and stays with it.
std::string widen_heading(std::string line, const std::vector<WideColumn>& columns) {
    for (auto c = columns.rbegin(); c != columns.rend(); ++c) {
        std::size_t at = c->start;
        while (at > 0 && at < line.size() && line[at - 1] != ' ' && line[at] != ' ') ++at;
        line = c->number.widen(std::move(line), at);
    }
    return line;
}

void put(std::string& line, int column, const std::string& field) {
    if (line.size() < column - 1 + field.size()) line.resize(column - 1 + field.size(), ' ');
    line.replace(static_cast<std::size_t>(column - 1), field.size(), field);
}

// A sum of scores as the items hold them: whole numbers (I), or with the
// items' decimals.
core::NumberColumn sum_column(int width, int decimals) {
    return decimals > 0 ? core::NumberColumn(width, decimals) : core::NumberColumn(width);
}

// An item's sum of responses: truncated to a whole number for whole-number items.
double response_sum(const core::ShiftedMoments& item, int decimals) {
    return decimals > 0 ? item.raw_sum() : std::trunc(item.raw_sum());
}

void print_summaries(const GroupSums& g, const std::vector<int>& variables, const std::vector<std::string>& names,
                     int decimals) {
    const int k = static_cast<int>(g.items.size());
    const double n = static_cast<double>(g.accepted);
    // N^2 times the variances and covariances, from the sums of deviations.
    const double f = n * g.test.s2 - g.test.s1 * g.test.s1;
    std::vector<double> m(static_cast<std::size_t>(k)), dif(m), r(m), mean(m), var(m);
    double sum_m = 0.0, kr_terms = 0.0, sum_var = 0.0;
    for (std::size_t j = 0; j < m.size(); ++j) {
        const core::ShiftedMoments& item = g.items[j];
        const double kj = n * g.sxt[j] - g.test.s1 * item.s1;
        m[j] = n * item.s2 - item.s1 * item.s1;
        dif[j] = kj - m[j];
        r[j] = f - kj - dif[j];
        sum_m += m[j];
        // A constant rest of the test adds nothing (its Dif is 0 too).
        if (r[j] > 0.0) kr_terms += dif[j] * dif[j] / r[j];
        mean[j] = item.raw_sum() / n;
        var[j] = m[j] / (n * (n - 1.0));
        sum_var += var[j];
    }
    const double average = g.test.raw_sum() / n;
    const double variance = f / (n * (n - 1.0));
    const double kr = (f - sum_m + kr_terms) / f;
    const double alpha = (1.0 - sum_var / variance) * k / (k - 1.0);

    // 1X, 3F12.3, 2F13.4, each column wider when a value would touch its neighbour.
    std::vector<WideColumn> test{{core::NumberColumn(12, 3), 1},  {core::NumberColumn(12, 3), 13},
                                 {core::NumberColumn(12, 3), 25}, {core::NumberColumn(13, 4), 37},
                                 {core::NumberColumn(13, 4), 50}};
    const double test_values[] = {average, variance, std::sqrt(variance), kr, alpha};
    std::string test_line = " ";
    for (std::size_t c = 0; c < test.size(); ++c) {
        test[c].number.fit(test_values[c]);
        test_line += test[c].number.field(test_values[c]);
    }
    if (page_is_full(11)) core::start_new_page();
    if (cancelled()) return;
    core::print_line("0Test Summary\\" + widen_heading("0      Average        ?       Standard     K-R Test     Cronbach", test) +
                     "\\" + widen_heading("        Score    Variance    Deviation    Reliability    Alpha", test));
    core::print_line(test_line);

    // The sum (I9 from column 8), mean, variance and deviation (F12.3) widen.
    std::vector<WideColumn> items{{sum_column(9, decimals), 7},
                                  {core::NumberColumn(12, 3), 16},
                                  {core::NumberColumn(12, 3), 28},
                                  {core::NumberColumn(12, 3), 40}};
    for (std::size_t j = 0; j < m.size(); ++j) {
        items[0].number.fit(response_sum(g.items[j], decimals));
        items[1].number.fit(mean[j]);
        items[2].number.fit(var[j]);
        items[3].number.fit(std::sqrt(var[j]));
    }
    int extra = 0;
    for (const WideColumn& c : items) extra += c.number.extra();
    if (page_is_full(k + 5)) core::start_new_page();
    if (cancelled()) return;
    core::print_line("0Variable Summary\\" +
                     widen_heading("0   ?    Sum of      Average        ?       Standard       Test", items) + "\\" +
                     widen_heading("    ?   Responses    Response    Variance   Deviation   Reliability", items));
    for (std::size_t j = 0; j < m.size(); ++j) {
        const int variable = variables[j];
        std::string line = std::string("0") + (variable < 0 ? "R" : "V") + core::format_int(std::abs(variable), 0);
        put(line, 8, items[0].number.field(response_sum(g.items[j], decimals)));
        put(line, 17 + items[0].number.extra(),
            items[1].number.field(mean[j]) + items[2].number.field(var[j]) +
                items[3].number.field(std::sqrt(var[j])));
        const bool undefined = m[j] == 0.0 || !(r[j] > 0.0);
        if (!undefined) {
            const double rel = std::copysign(std::sqrt(dif[j] * dif[j] / (m[j] * r[j])), dif[j]);
            put(line, 53 + extra, core::format_fixed(rel, 12, 3));
        }
        put(line, 65 + extra, core::blanks(6) + core::format_text(names[j], 24));  // A30
        if (undefined) put(line, 53 + extra, "     Undefined");
        core::print_line(line);
    }
}

}  // namespace

ItemAnalysisModuleData& item_analysis_module_data() {
    static ItemAnalysisModuleData data;
    return data;
}

void analyse_items() {
    const ItemAnalysisModuleData& data = item_analysis_module_data();
    const int k = data.item_count;
    const int set = data.input_set;
    const std::vector<int> items = core::output_locs(set, k);
    const int id_loc = core::output_loc(set, data.id_position);
    const int repetition_loc = core::output_loc(set, data.repetition_position);
    std::vector<std::string> names;
    const std::vector<std::string>& kept = core::unit_set(set).variables.names;
    for (int j = 0; j < k; ++j)
        names.push_back(static_cast<std::size_t>(j) < kept.size() ? kept[static_cast<std::size_t>(j)] : std::string());
    const std::vector<int> variables(data.variable_list.begin(), data.variable_list.begin() + k);

    GroupSums g(k);
    std::vector<double> x(static_cast<std::size_t>(k));
    int group = kNoGroupYet;
    bool header_due = true;
    // The respondent lines (I10, I11, 3F12.3) print as the cases come: a value
    // too wide for its column widens it from its line on, under a heading of its own.
    std::vector<WideColumn> respondent{{core::NumberColumn(10), 1},
                                       {sum_column(11, data.item_decimals), 10},
                                       {core::NumberColumn(12, 3), 21},
                                       {core::NumberColumn(12, 3), 33},
                                       {core::NumberColumn(12, 3), 45}};
    const auto respondent_heading = [&respondent] {
        return "0Respondent Summary\\" +
               widen_heading("0      ID      Sum of      Average      ?        Standard", respondent) + "\\" +
               widen_heading("     Number  Test Scores    Score    Variance   Deviation", respondent);
    };
    bool end = core::read_next_case(set);
    while (!core::aborted()) {
        g.clear();
        bool group_ended = false;
        while (!end && !group_ended) {
            if (repetition_loc != 0) {
                const int v = core::code_at(repetition_loc);
                if (v == core::kMissingCode) {
                    end = core::read_next_case(set);
                    if (core::aborted()) return;
                    continue;
                }
                if (group == kNoGroupYet) group = v;
                if (v != group) {
                    group_ended = true;
                    break;
                }
            }
            bool missing = false;
            double td = 0.0;
            for (std::size_t j = 0; j < x.size(); ++j) {
                x[j] = core::value_at(items[j]);
                if (x[j] == core::MissingValue) missing = true;
                td += x[j];
            }
            if (missing) {
                ++g.deleted;
            } else {
                ++g.accepted;
                if (data.respondent_summary) {
                    const double a = td / k;
                    double s2 = 0.0;
                    for (const double value : x) s2 += (value - a) * (value - a);
                    s2 /= (k - 1.0);
                    const long long id = id_loc != 0 ? core::code_at(id_loc) : g.accepted;
                    const double row[] = {static_cast<double>(id), td, a, s2, std::sqrt(s2)};
                    bool wider = false;
                    for (std::size_t c = 0; c < respondent.size(); ++c) wider = respondent[c].number.fit(row[c]) || wider;
                    if (header_due) {
                        core::start_new_page();
                        if (cancelled()) return;
                        core::print_line(respondent_heading());
                        header_due = false;
                    } else if (wider) {
                        core::print_line(respondent_heading());
                    }
                    std::string line;
                    for (std::size_t c = 0; c < respondent.size(); ++c) line += respondent[c].number.field(row[c]);
                    core::print_line(line);
                    if (page_is_full(1)) header_due = true;
                }
                g.test.add(td, 1.0);
                const double dt = td - g.test.origin;
                for (std::size_t j = 0; j < x.size(); ++j) {
                    core::ShiftedMoments& item = g.items[j];
                    const double value = x[j];
                    item.add(value, 1.0);
                    g.sxt[j] += (value - item.origin) * dt;
                }
            }
            end = core::read_next_case(set);
            if (core::aborted()) return;
        }
        core::print_case_counts(set, data.repetition_position, group, static_cast<int>(g.accepted),
                                static_cast<int>(g.deleted), 0.0);
        if (repetition_loc != 0 && !end) group = core::code_at(repetition_loc);
        // A group whose cases were all deleted has no summaries; the next is analysed.
        if (g.accepted >= 1) print_summaries(g, variables, names, data.item_decimals);
        if (end || cancelled()) return;
    }
}

void run_item_analysis_command() {
    read_item_analysis_options();
    if (core::aborted()) return;
    try {
        analyse_items();
    } catch (const std::bad_alloc&) {
        core::check_allocation(1);
    }
    core::end_data_pass(item_analysis_module_data().input_set, 3);
}

}  // namespace kalv::factor
