// ITEM_ANALYSIS's data pass and summaries. Sums of products are kept as
// reals and the test score in 64 bits, so no integer product can overflow.
#include "factor/item_analysis/item_analysis.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>

namespace kalv::factor {
namespace {

constexpr int kNoGroupYet = -1500000000;
constexpr std::int32_t kMissingItem = 1500000000;

bool cancelled() { return core::run_status().CancelFlag; }

bool page_is_full(int lines) {
    const int length = core::session_settings().PageLength;
    return length > 0 && core::listing_state().LineCount + lines >= length;
}

// The accumulators of one group.
struct GroupSums {
    std::vector<double> s1, s2, sxt;
    long long accepted = 0;
    long long deleted = 0;
    double st = 0.0;
    double stt = 0.0;

    explicit GroupSums(int k) : s1(static_cast<std::size_t>(k)), s2(s1), sxt(s1) {}
    void clear() {
        std::fill(s1.begin(), s1.end(), 0.0);
        std::fill(s2.begin(), s2.end(), 0.0);
        std::fill(sxt.begin(), sxt.end(), 0.0);
        accepted = deleted = 0;
        st = stt = 0.0;
    }
};

void put(std::string& line, int column, const std::string& field) {
    if (line.size() < column - 1 + field.size()) line.resize(column - 1 + field.size(), ' ');
    line.replace(static_cast<std::size_t>(column - 1), field.size(), field);
}

void print_summaries(const GroupSums& g, const std::vector<int>& variables, const std::vector<std::string>& names) {
    const int k = static_cast<int>(g.s1.size());
    const double n = static_cast<double>(g.accepted);
    const double f = n * g.stt - g.st * g.st;
    std::vector<double> m(static_cast<std::size_t>(k)), dif(m), r(m);
    double sum_m = 0.0, kr_terms = 0.0, sum_var = 0.0;
    for (std::size_t j = 0; j < m.size(); ++j) {
        const double kj = n * g.sxt[j] - g.st * g.s1[j];
        m[j] = n * g.s2[j] - g.s1[j] * g.s1[j];
        dif[j] = kj - m[j];
        r[j] = f - kj - dif[j];
        sum_m += m[j];
        // A constant rest of the test adds nothing (its Dif is 0 too).
        if (r[j] > 0.0) kr_terms += dif[j] * dif[j] / r[j];
        const double mean = g.s1[j] / n;
        sum_var += (g.s2[j] / n - mean * mean) * n / (n - 1.0);
    }
    const double average = g.st / n;
    const double variance = (g.stt / n - average * average) * n / (n - 1.0);
    const double kr = (f - sum_m + kr_terms) / f;
    const double alpha = (1.0 - sum_var / variance) * k / (k - 1.0);

    if (page_is_full(11)) core::start_new_page();
    if (cancelled()) return;
    core::print_line("0Test Summary\\0      Average        ?       Standard     K-R Test     Cronbach\\"
                     "        Score    Variance    Deviation    Reliability    Alpha");
    core::print_line(" " + core::format_fixed(average, 12, 3) + core::format_fixed(variance, 12, 3) +
                     core::format_fixed(std::sqrt(variance), 12, 3) + core::format_fixed(kr, 13, 4) +
                     core::format_fixed(alpha, 13, 4));

    if (page_is_full(k + 5)) core::start_new_page();
    if (cancelled()) return;
    core::print_line("0Variable Summary\\0   ?    Sum of      Average        ?       Standard       Test\\"
                     "    ?   Responses    Response    Variance   Deviation   Reliability");
    for (std::size_t j = 0; j < m.size(); ++j) {
        const double mean = g.s1[j] / n;
        const double var = (g.s2[j] / n - mean * mean) * n / (n - 1.0);
        const int variable = variables[j];
        std::string line = std::string("0") + (variable < 0 ? "R" : "V") + core::format_int(std::abs(variable), 0);
        put(line, 8, core::format_int(static_cast<long long>(g.s1[j]), 9));
        put(line, 17, core::format_fixed(mean, 12, 3) + core::format_fixed(var, 12, 3) +
                          core::format_fixed(std::sqrt(var), 12, 3));
        const bool undefined = m[j] == 0.0 || !(r[j] > 0.0);
        if (!undefined) {
            const double rel = std::copysign(std::sqrt(dif[j] * dif[j] / (m[j] * r[j])), dif[j]);
            put(line, 53, core::format_fixed(rel, 12, 3));
        }
        put(line, 65, core::blanks(6) + core::format_text(names[j], 24));  // A30
        if (undefined) put(line, 53, "     Undefined");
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
    std::vector<std::int32_t> x(static_cast<std::size_t>(k));
    int group = kNoGroupYet;
    bool header_due = true;
    bool end = core::read_next_case(set);
    while (!core::aborted()) {
        g.clear();
        bool group_ended = false;
        while (!end && !group_ended) {
            const core::CaseValuesBuffer& values = core::case_values();
            if (repetition_loc != 0) {
                const int v = values.integer_at(repetition_loc);
                if (v == kMissingItem) {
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
            std::int64_t t = 0;
            for (std::size_t j = 0; j < x.size(); ++j) {
                x[j] = values.integer_at(items[j]);
                if (x[j] == kMissingItem) missing = true;
                t += x[j];
            }
            if (missing) {
                ++g.deleted;
            } else {
                ++g.accepted;
                const double td = static_cast<double>(t);
                g.st += td;
                g.stt += td * td;
                if (data.respondent_summary) {
                    if (header_due) {
                        core::start_new_page();
                        if (cancelled()) return;
                        core::print_line("0Respondent Summary\\0      ID      Sum of      Average      ?        Standard\\"
                                         "     Number  Test Scores    Score    Variance   Deviation");
                        header_due = false;
                    }
                    const double a = td / k;
                    double s2 = 0.0;
                    for (const std::int32_t value : x) s2 += (value - a) * (value - a);
                    s2 /= (k - 1.0);
                    const long long id = id_loc != 0 ? values.integer_at(id_loc) : g.accepted;
                    core::print_line(core::format_int(id, 10) + core::format_int(t, 11) + core::format_fixed(a, 12, 3) +
                                     core::format_fixed(s2, 12, 3) + core::format_fixed(std::sqrt(s2), 12, 3));
                    if (page_is_full(1)) header_due = true;
                }
                for (std::size_t j = 0; j < x.size(); ++j) {
                    const double value = x[j];
                    g.s1[j] += value;
                    g.s2[j] += value * value;
                    g.sxt[j] += value * td;
                }
            }
            end = core::read_next_case(set);
            if (core::aborted()) return;
        }
        core::print_case_counts(set, data.repetition_position, group, static_cast<int>(g.accepted),
                                static_cast<int>(g.deleted), 0.0);
        if (repetition_loc != 0 && !end) group = core::case_values().integer_at(repetition_loc);
        // A group whose cases were all deleted has no summaries; the next is analysed.
        if (g.accepted >= 1) print_summaries(g, variables, names);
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
