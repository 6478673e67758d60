// SEARCH's split driver: the predefined splits first, then again and again
// the open group of largest variation, searched for its best split, which may
// give way to the mirror of its sibling's split; each split made moves its
// group's cases to the two new groups.
#include "regression/search/search.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <chrono>

namespace kalv::regression {
namespace {

constexpr int kSumColumnFirst = 20;  // the Sum(WT) column of the candidate list
constexpr int kSumColumnWidth = 14;

void print_candidate_heading() {
    const SearchState& state = search_state();
    std::string heading =
        "0  Group         N      Sum(WT)        Mean(Y)        Var(Y)      Mean(Z)        Var(Z)        Slope      "
        "Variation";
    // MEANS and the categorical analyses write "Variation" over the columns they lack.
    if (state.Options.Analysis == SearchAnalysis::Means) heading = heading.substr(0, 65) + "Variation";
    if (state.categorical()) heading = heading.substr(0, 38) + "Variation";
    if (state.Options.WeightPosition == 0) heading.erase(kSumColumnFirst - 1, kSumColumnWidth);
    core::print_line(heading);
}

// The open groups, when TRACE is on; false when a page break was cancelled.
bool print_candidates(int s) {
    const SearchState& state = search_state();
    core::print_line("-Split " + std::to_string(s) + " Candidate Groups");
    print_candidate_heading();
    const int statistics = state.Options.Analysis == SearchAnalysis::Means        ? 2
                           : state.Options.Analysis == SearchAnalysis::Regression ? 5
                                                                                 : 0;
    for (int g = 1; g <= state.GroupCount; ++g) {
        const double* row = state.group_row(g);
        if (row[status_slot(state)] != 0.0) continue;
        if (core::listing_state().LineCount + 1 >= core::session_settings().PageLength) {
            core::start_new_page();
            if (core::run_status().CancelFlag) return false;
        }
        std::string line = core::format_int(g, 8) + core::format_int(static_cast<long long>(row[kGroupN]), 11);
        const std::size_t indent = line.size();
        if (state.Options.WeightPosition != 0) line += core::format_exponent(row[kGroupSw], 14, 6);
        for (int i = 0; i < statistics; ++i) line += core::format_exponent(search_shown_value(row, 2 + i), 14, 6);
        line += core::format_exponent(row[variation_slot(state)], 14, 6);
        print_search_row(line, indent);
    }
    return true;
}

// The open group of largest variation with twice MIN cases; 0 when none.
int choose_group() {
    const SearchState& state = search_state();
    int chosen = 0;
    double largest = 0.0;
    for (int g = 1; g <= state.GroupCount; ++g) {
        const double* row = state.group_row(g);
        if (row[status_slot(state)] != 0.0 || row[kGroupN] < 2 * state.Options.MinCases) continue;
        if (row[variation_slot(state)] > largest) {
            largest = row[variation_slot(state)];
            chosen = g;
        }
    }
    return chosen;
}

// The sibling's split, mirrored in this group, when it passes and gives up
// at most the SYM share of the best split's gain; the best split otherwise.
void prefer_symmetric_split(int s) {
    SearchState& state = search_state();
    SearchSplitRecord& record = state.CurrentSplit;
    const int g = record.Group;
    const int sibling = g % 2 == 0 ? g + 1 : g - 1;
    const int t = static_cast<int>(state.group_row(sibling)[status_slot(state)]);
    if (t <= 0) return;
    const SearchSplitRecord& best = state.split(s);
    const SearchSplitRecord& mirrored = state.split(t);
    record.Predictor = mirrored.Predictor;
    record.FirstCount = mirrored.FirstCount;
    record.Codes = mirrored.Codes;
    record.Gain = mirrored.Gain;
    record.Significance = mirrored.Significance;
    const SearchSplitJudgement judgement = evaluate_search_split(state.Accumulators, false);
    const bool passes = !judgement.Ineligible && !judgement.BelowThreshold && !judgement.NotSignificant;
    if (passes && state.Options.Symmetry >= (best.Gain - record.Gain) / best.Gain) {
        state.split(s) = record;
    } else {
        record = state.split(s);
    }
}

}  // namespace

void print_search_split(bool with_group) {
    const SearchState& state = search_state();
    const SearchSplitRecord& record = state.CurrentSplit;
    if (core::listing_state().LineCount + 3 >= core::session_settings().PageLength) {
        core::start_new_page();
        if (core::run_status().CancelFlag) return;
    }
    const int position = state.predictor(record.Predictor).ListPosition;
    const std::string head = with_group ? "0Split Group " + std::to_string(record.Group) + " on " : "   Split on ";
    core::print_line(head + search_variable_label(state.variable_at(position)) + ": " + search_variable_name(position) +
                     " Variance explained=" + core::format_general(record.Gain, 0, 6) +
                     " Significance=" + core::format_fixed(record.Significance, 0, 5));
    const int f = record.FirstCount;
    const int n = record.Codes[0];
    print_search_code_list("   Into Group " + std::to_string(record.FirstChild) + ", Codes",
                           std::span<const int>(record.Codes.data() + 1, static_cast<std::size_t>(f)));
    print_search_code_list("    And Group " + std::to_string(record.SecondChild) + ", Codes",
                           std::span<const int>(record.Codes.data() + 1 + f, static_cast<std::size_t>(n - f)));
}

void run_search_splits() {
    SearchState& state = search_state();
    const SearchOptions& o = state.Options;
    SearchSplitRecord& record = state.CurrentSplit;
    state.GroupCount = 1;
    std::fill(state.GainTable.begin(), state.GainTable.end(), 0.0);
    state.SplitSeconds.clear();
    std::size_t predefined = 0;

    // Carries out the split last made (timed: one pass over the case file)
    // and loads the next group's sums.
    const auto apply = [&state]() {
        const bool divides = state.CurrentSplit.Divides;
        const auto start = std::chrono::steady_clock::now();
        apply_search_split();
        if (divides)
            state.SplitSeconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    // Ends the phase with `made` splits, the last one carried out.
    const auto finish = [&state, &record, &apply](int made) {
        state.SplitsMade = made;
        record.NextGroup = 0;
        apply();
    };
    int s = state.SplitsMade;
    for (;;) {
        ++s;
        const bool pending = predefined < state.PredefinedSplits.size();
        int group = 0;
        if (pending) {
            group = state.PredefinedSplits[predefined].Group;
        } else {
            group = choose_group();
            if (group == 0) break;
        }
        state.SplitsMade = s;
        record.NextGroup = group;
        apply();
        if (core::aborted()) return;
        if (o.Trace && !print_candidates(s)) {
            core::set_abort_flag();
            return;
        }
        record.Group = group;
        record.FirstChild = state.GroupCount + 1;
        record.SecondChild = state.GroupCount + 2;
        record.Divides = false;
        bool no_split = false;
        find_best_search_split(no_split);
        if (core::aborted()) return;

        if (!pending) {
            if (no_split) {
                state.group_row(group)[status_slot(state)] = -1.0;
                s = state.SplitsMade - 1;
                continue;
            }
            if (o.Symmetry != 0.0 && group != 1) prefer_symmetric_split(s);
        } else {
            // A predefined split is made whatever its gain, but not when a
            // child would hold fewer than MIN cases.
            record = state.PredefinedSplits[predefined++];
            const SearchSplitJudgement judgement = evaluate_search_split(state.Accumulators, false, true);
            if (judgement.Ineligible) {
                core::print_line(" Uusuccessful predefined split");
                state.SplitsMade = s - 1;
                return;
            }
            state.split(s) = record;
        }

        state.GroupCount += 2;
        if (o.Trace) print_search_split(true);
        if (core::aborted()) return;
        evaluate_search_split(state.Accumulators, false, true);
        record.Divides = true;
        state.group_row(group)[status_slot(state)] = s;
        for (int c = 0; c < 2; ++c) {
            double* row = state.group_row(state.GroupCount - 1 + c);
            std::copy(state.ChildRows[c].begin(), state.ChildRows[c].end(), row);
            row[status_slot(state)] = 0.0;
        }
        if (s >= o.MaxSplits) {
            finish(s);
            return;
        }
    }
    if (o.Trace) core::print_line("0No splits possible");
    finish(s - 1);
}

}  // namespace kalv::regression
