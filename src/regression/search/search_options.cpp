// SEARCH's options: the main statement, the predictor sets and the predefined
// splits, from the run file or from dialogs 195 to 197; then the heading, the
// run conditions, GETDIC and the layout of the case records.
#include "regression/search/search.h"

#include "core/cases/case_access.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/search_controls.h"
#include "resources/search_keywords.h"

#include <algorithm>
#include <array>
#include <string>

namespace kalv::regression {
namespace {

using platform::Dialog;
using namespace resources::common;
using namespace resources::search;
using namespace resources;

constexpr std::string_view kHelpTopic = "SEARCH";
constexpr int kMainCapacity = 300;
constexpr int kPredictorCapacity = 400;
constexpr int kSplitCapacity = 3;
constexpr int kDefaultCodeMaximum = 9;  // no codes given: 0 to 9
// The limit applies to predictor codes in add_predictor_set. The codes listed after a dependent
// variable's slash are not held against it.
constexpr int kLargestCode = 99;
constexpr int kDependentsPerLine = 18;
constexpr int kPredictorsPerLine = 19;

// The order is fixed by use: take_main_page stores box b in print[b + 2], because the first two
// print flags come from the dictionary radios. The trace box therefore fills print[2] and the tree
// box print[7], as the comment on MainValues::print lists them.
constexpr std::array<int, 6> kPrintBoxes = {kTraceBox,        kFullTraceBox,     kFirstGroupBox,
                                            kFinalGroupsBox,  kSummaryTablesBox, kTreeBox};  // TRAC ... TREE
// Index plus one is the predictor type, and the same number picks the letter from "MFS" for the
// log and the trace. Reordering the radios would change the type a user gets.
constexpr std::array<int, 3> kTypeRadios = {kMonotonicRadio, kFreeRadio, kSelectedRadio};  // M, F, S

// The main statement's values, from either source.
struct MainValues {
    // The enumerators run from 1 to 5 in the order MEANS, REGRESSION, CHI, RANK, TAU. The word
    // tables are indexed with the value minus one, and "Chi or later" is the test for an analysis
    // by categories.
    SearchAnalysis analysis = SearchAnalysis::Means;
    std::array<bool, 8> print{};  // DI, CODE, TRAC, FULL, FIRS, FINA, TABL, TREE
    std::vector<int> dependents;  // as listed, 0 for a "/"
    int slashes = 0;
    int weight = 0;
    int minimum = 25;
    int covariate = 0;
    int recode = 0;
    int id = 0;
    int maximum = 25;
    int group = 0;
    double symmetry = 0.0;
    // This default and the one for `explained` survive a statement that omits the keyword, because
    // main_values asks given() first. The other numbers here are overwritten with whatever the
    // parser's slots hold.
    double outlier = 5.0;
    double explained = 0.8;  // percent
    double null = 0.0;       // percent
    std::vector<int> residuals;
};

// The open groups a predefined split may name, and the last group made.
struct OpenGroups {
    // Group 1 is the whole sample and is open at the start. A split closes the group it names and
    // opens two new ones: splitting 1 leaves 2 and 3 open, and splitting 3 then leaves 2, 4 and 5.
    std::vector<int> groups = {1};
    int last = 1;
};

// ---- the checks, shared by both sources ----

// Takes the main values into the options and the variable list; returns the
// refusal's message, empty when they stand.
std::string take_main_values(const MainValues& v) {
    SearchState& state = search_state();
    SearchOptions& o = state.Options;
    // Everything is reset first, since both sources call this again after a refusal and the
    // refused attempt may have filled part of the options and lists. Nothing from that attempt may
    // reach the next one.
    o = SearchOptions{};
    o.Analysis = v.analysis;
    // Some print words imply others: FULL turns on the trace, and TABL turns on both the first and
    // the final group output. Later code can then test one flag instead of a combination.
    o.Trace = v.print[2] || v.print[3];
    o.Full = v.print[3];
    o.Tables = v.print[6];
    o.First = v.print[4] || o.Tables;
    o.Final = v.print[5] || o.Tables;
    o.Tree = v.print[7];
    o.ListingLevel = core::listing_level(v.print[0], v.print[1]);
    o.MinCases = v.minimum;
    o.MaxSplits = v.maximum;
    o.RecodeSet = v.recode;
    o.GroupVariable = v.group;
    // SYM, EXPL and NULL are entered in percent and kept as fractions, so the default EXPL of 0.8
    // becomes 0.008. The outlier distance is not a percentage and is taken as it stands.
    o.Symmetry = v.symmetry / 100.0;
    o.OutlierDistance = v.outlier;
    o.Threshold = v.explained / 100.0;
    o.NullProbability = v.null / 100.0;
    o.ResidualVariables = v.residuals;
    state.VariableList.clear();
    state.CodeList.clear();

    // The dependent variables: one, several (each a category), or one with its codes.
    const int c = static_cast<int>(v.dependents.size());
    if (c == 0) return "You need to specify a dependent variable";
    if (v.slashes > 0) {
        // The one slash must directly follow the first variable, and at least two codes must
        // follow it, hence c of 4 or more. With 7, 0, 1, 2, 3 the codes begin at index 2 and K
        // becomes 5 - 2 = 3.
        if (v.slashes != 1 || c < 4 || v.dependents[0] == 0 || v.dependents[1] != 0)
            return "Bad dependent variable";
        state.VariableList.push_back(v.dependents[0]);
        state.CodeList.assign(v.dependents.begin() + 2, v.dependents.end());
        o.K = c - 2;
        o.OutlierDistance = 0.0;
    } else if (c >= 2) {
        // With several dependents each variable is a category of its own, so the variable numbers
        // double as the category codes. The first K entries of CodeList are then the categories,
        // as in the other categorical forms, and the trace can print them without a special case.
        state.VariableList = v.dependents;
        state.CodeList = v.dependents;
        o.K = c;
        o.DependentCount = c;
        o.OutlierDistance = 0.0;
    } else {
        state.VariableList.push_back(v.dependents[0]);
    }
    // Returns the 1-based place of the variable in VariableList, or 0 when it was not given. The
    // calls below fix the order weight, covariate, ID after the dependents. With dependent V5,
    // weight V9, no covariate and ID V1, the list is 5, 9, 1 and the positions are 2, 0 and 3.
    const auto add_special = [&state](int variable) {
        if (variable == 0) return 0;
        state.VariableList.push_back(variable);
        return static_cast<int>(state.VariableList.size());
    };
    o.WeightVariable = v.weight;
    o.CovariateVariable = v.covariate;
    o.WeightPosition = add_special(v.weight);
    o.CovariatePosition = add_special(v.covariate);
    o.IdPosition = add_special(v.id);

    const bool categorical = o.Analysis >= SearchAnalysis::Chi;
    // At this point K is not 0 only if codes or several dependents were listed, so this catches a
    // categorical dependent under MEANS or REGRESSION. The default codes are filled in further
    // down and must stay after this test.
    if (!categorical && o.K != 0) return "This dependent variable requires CHI-Square or TAU";
    if (o.Analysis == SearchAnalysis::Regression && o.CovariatePosition == 0)
        return "You need a covariate with regression analysis";
    if (categorical && o.CovariatePosition != 0)
        return "A covariate can only be used with regression or means analysis";
    // One dependent without codes gets the codes 0 to 9, so K is 10. This has to come before the
    // residual check, which compares the number of residual variables with K.
    if (categorical && o.K == 0) {
        for (int code = 0; code <= kDefaultCodeMaximum; ++code) state.CodeList.push_back(code);
        o.K = kDefaultCodeMaximum + 1;
        o.OutlierDistance = 0.0;
    }
    if (!o.ResidualVariables.empty()) {
        // A categorical analysis needs one residual variable for each category, the others exactly
        // one. With the default codes that means ten.
        const std::size_t wanted = categorical ? static_cast<std::size_t>(o.K) : 1;
        if (o.ResidualVariables.size() != wanted) return "Inconsistent number of residual variables.";
        if (o.GroupVariable == 0) return "Must specify group number with residuals";
    }
    // Outliers are only looked for when the trace is on. A distance of 0 switches them off here
    // just as it does for the categorical analyses.
    if (!o.Trace) o.OutlierDistance = 0.0;
    // A minimum below 2 is raised without a message, so a blank or zero MIN runs as 2. The maximum
    // number of splits is refused instead when it is out of range.
    o.MinCases = std::max(o.MinCases, 2);
    if (o.MaxSplits < 1 || o.MaxSplits > kSearchMaxSplits)
        return "Maximum number of splits must be from 1 to " + std::to_string(kSearchMaxSplits);
    return {};
}

// Adds a predictor set; returns the refusal's message, empty when it stands.
std::string add_predictor_set(const std::vector<int>& variables, const std::vector<int>& codes,
                              int type, int rank) {
    SearchState& state = search_state();
    // All checks come before the first change to the state. A refused set leaves the predictors,
    // variables and codes as they were, and the caller can simply read another one.
    if (variables.empty()) return "No predictors specified";
    std::vector<int> set_codes;
    // The number of codes decides their meaning. None gives 0 to 9, a single code is an upper
    // limit, so 4 stands for 0, 1, 2, 3, 4, and two or more are taken literally. A literal list
    // keeps its order, which matters because a monotonic predictor is cut along the stored order.
    if (codes.empty()) {
        for (int code = 0; code <= kDefaultCodeMaximum; ++code) set_codes.push_back(code);
    } else if (codes.size() == 1) {
        if (codes[0] < 0 || codes[0] > kLargestCode)
            return "Predictor code outside valid range: " + std::to_string(codes[0]);
        for (int code = 0; code <= codes[0]; ++code) set_codes.push_back(code);
    } else {
        const auto [smallest, largest] = std::minmax_element(codes.begin(), codes.end());
        if (*largest > kLargestCode) return "Predictor code outside valid range: " + std::to_string(*largest);
        if (*smallest < 0) return "Predictor code outside valid range: " + std::to_string(*smallest);
        set_codes = codes;
    }
    const std::size_t predictors = state.Predictors.size() + variables.size();
    if (predictors > static_cast<std::size_t>(kSearchMaxPredictors)) return "Too many predictors";
    // Every variable of the set gets its own copy of the codes, so three variables with ten codes
    // add 30 entries. The dependent's category codes are already in CodeList and count towards the
    // same capacity.
    const std::size_t total = state.CodeList.size() + variables.size() * set_codes.size();
    if (total >= static_cast<std::size_t>(kSearchCodeCapacity)) return "Too many predictor codes";

    for (int variable : variables) {
        state.VariableList.push_back(variable);
        SearchPredictorEntry entry;
        // Ranks are forced into 0 to 9. The split search starts from a best rank of 10 and depends
        // on each real rank being lower than that.
        entry.Rank = std::clamp(rank, 0, 9);
        entry.ListPosition = static_cast<int>(state.VariableList.size());
        // The offset is taken before this entry's codes are appended, so code i of the entry,
        // counted from 1, is code_at(FirstCodeOffset + i). Moving the insert above this line would
        // shift every lookup by the entry's own code count.
        entry.FirstCodeOffset = state.code_count();
        entry.CodeCount = static_cast<int>(set_codes.size());
        entry.Type = type;
        state.Predictors.push_back(entry);
        state.CodeList.insert(state.CodeList.end(), set_codes.begin(), set_codes.end());
    }
    return {};
}

// Adds a predefined split; returns the refusal's message, empty when it stands.
std::string add_predefined_split(int group, int variable, const std::vector<int>& codes,
                                 OpenGroups& open) {
    SearchState& state = search_state();
    if (state.PredefinedSplits.size() >= static_cast<std::size_t>(kSearchMaxPredefinedSplits))
        return "Too many predefined splits";
    if (codes.empty()) return "Error in code specification";
    // Only a group that is open at this moment can be split. That rules out a group already split
    // as well as one not yet made, so the splits must be given in an order that creates each group
    // before naming it.
    const auto open_group = std::find(open.groups.begin(), open.groups.end(), group);
    if (open_group == open.groups.end()) return "Error in group specification";
    // The variable is looked up among the predictors and the record keeps the entry's index, not
    // the variable. The predictors must therefore be in their final sorted order before the first
    // predefined split is added. A variable of 0 matches nothing and is refused.
    int p = 0;
    for (int e = 1; e <= state.predictor_count() && p == 0; ++e)
        if (variable != 0 && state.variable_at(state.predictor(e).ListPosition) == variable) p = e;
    if (p == 0) return "Error in variable specification";

    const SearchPredictorEntry& entry = state.predictor(p);
    SearchSplitRecord record;
    record.Group = group;
    // The children take the next two numbers after the last group made, but open.last itself moves
    // on only once the split is accepted. A refused split uses up no group numbers.
    record.FirstChild = open.last + 1;
    record.SecondChild = open.last + 2;
    record.Predictor = p;
    record.Codes[0] = entry.CodeCount;
    // Each listed code once: the record holds the predictor's codes, first child first.
    std::vector<bool> taken(static_cast<std::size_t>(entry.CodeCount), false);
    // Take a predictor with codes 0 to 4 at offset 10, and a split listing 3, 1. The listed codes
    // give 14 and 12, the remaining ones 11, 13 and 15, so Codes holds 5, 14, 12, 11, 13, 15 and
    // FirstCount is 2.
    int f = 0;
    for (int code : codes) {
        int i = 0;
        while (i < entry.CodeCount && state.code_at(entry.FirstCodeOffset + i + 1) != code) ++i;
        // A code the predictor does not have and a code listed twice are both refused. Each index
        // therefore enters the record once, and the listed and remaining codes together fill
        // exactly CodeCount places.
        if (i == entry.CodeCount || taken[static_cast<std::size_t>(i)]) return "Error in code specification";
        taken[static_cast<std::size_t>(i)] = true;
        record.Codes[static_cast<std::size_t>(++f)] = entry.FirstCodeOffset + i + 1;
    }
    record.FirstCount = f;
    int n = f;
    for (int i = 0; i < entry.CodeCount; ++i)
        if (!taken[static_cast<std::size_t>(i)]) record.Codes[static_cast<std::size_t>(++n)] = entry.FirstCodeOffset + i + 1;
    state.PredefinedSplits.push_back(record);
    // The erase must precede the two push_back calls, since growing the vector can invalidate the
    // iterator found above.
    open.groups.erase(open_group);
    open.groups.push_back(open.last + 1);
    open.groups.push_back(open.last + 2);
    open.last += 2;
    return {};
}

// ---- the run file ----

std::vector<int> variables_of(const core::OptionValues& values, int slot) {
    // A list keyword uses two neighbouring slots: the first holds where its values start, the
    // second how many there are. A keyword with a count of 0 gives an empty list.
    std::vector<int> list;
    const int start = values.slot(slot);
    for (int k = 0; k < values.slot(slot + 1); ++k) list.push_back(values.variable_at(start + k));
    return list;
}

std::vector<int> integers_of(const core::OptionValues& values, int slot) {
    std::vector<int> list;
    const int start = values.slot(slot);
    for (int k = 0; k < values.slot(slot + 1); ++k) list.push_back(values.integer_at(start + k));
    return list;
}

// Reads the value at the slot's start without looking at the count. Where a missing keyword must
// be told apart from a given one, the caller tests given() as well.
int integer_of(const core::OptionValues& values, int slot) { return values.integer_at(values.slot(slot)); }

bool given(const core::OptionValues& values, int slot) { return values.slot(slot + 1) > 0; }

double real_of(const core::OptionValues& values, int slot) { return values.real_at(values.slot(slot)); }

MainValues main_values(const core::OptionValues& values) {
    MainValues v;
    // The clamp keeps the cast within the enumerators, and with it the later lookups in the
    // five-word tables, even when the slot holds 0.
    v.analysis = static_cast<SearchAnalysis>(std::clamp(values.slot(kSearchAnalysisSlot), 1, 5));
    for (std::size_t w = 0; w < v.print.size(); ++w)
        v.print[w] = values.slot(kSearchPrintSlot + static_cast<int>(w)) != 0;
    v.dependents = variables_of(values, kSearchDependentSlot);
    // The dependent keyword has a third slot with its number of slashes. take_main_values needs it
    // to tell one variable with codes from a list of variables.
    v.slashes = values.slot(kSearchDependentSlot + 2);
    v.weight = integer_of(values, kSearchWeightSlot);
    v.minimum = integer_of(values, kSearchMinimumSlot);
    v.covariate = integer_of(values, kSearchCovariateSlot);
    v.recode = integer_of(values, kSearchRecodeSlot);
    v.id = integer_of(values, kSearchIdSlot);
    v.maximum = integer_of(values, kSearchMaximumSlot);
    v.group = integer_of(values, kSearchGroupSlot);
    v.symmetry = real_of(values, kSearchSymmetrySlot);
    if (given(values, kSearchOutlierSlot)) v.outlier = real_of(values, kSearchOutlierSlot);
    if (given(values, kSearchExplainedSlot)) v.explained = real_of(values, kSearchExplainedSlot);
    v.null = real_of(values, kSearchNullSlot);
    v.residuals = variables_of(values, kSearchResidualSlot);
    return v;
}

// Parses a statement; false (AbortFlag set) when cancelled, `ended` at the end of input.
bool parse_statement(const core::OptionKeywordTable& table, core::OptionValues& values, bool& ended) {
    core::parse_option_statement(table, values);
    if (values.Cancelled || core::aborted()) {
        core::set_abort_flag();
        return false;
    }
    // Set only when the parse went through. On false the callers return at once and do not read
    // `ended`.
    ended = values.InputEnded;
    return true;
}

void take_predefined_split(const core::OptionValues& values, OpenGroups& open) {
    const std::vector<int> variables = variables_of(values, kSearchPredictorsSlot);
    // Only the first variable of the statement is used, and none becomes 0, which the check
    // refuses as a bad variable. A refused split is reported and dropped, and the reading goes on
    // with the next statement.
    const std::string refusal = add_predefined_split(integer_of(values, kSearchSplitGroupSlot),
                                                     variables.empty() ? 0 : variables[0],
                                                     integers_of(values, kSearchCodesSlot), open);
    if (!refusal.empty()) core::report_error(refusal);
}

void read_options_from_run_file() {
    SearchState& state = search_state();
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    core::begin_option_parse(kMainCapacity);
    core::OptionValues values;
    bool ended = false;
    for (;;) {
        if (!parse_statement(SearchKeywordTable, values, ended)) return;
        // Input that ends before an acceptable main statement aborts the run, because there is
        // nothing to analyse. In the two later loops the end of input just closes the list.
        if (ended) {
            core::set_abort_flag();
            return;
        }
        const std::string refusal = take_main_values(main_values(values));
        if (refusal.empty()) break;
        core::report_option_error(refusal);
    }

    // Predictor sets, until the input ends or a statement names a group.
    bool split_pending = false;
    core::begin_option_parse(kPredictorCapacity);
    for (;;) {
        if (!parse_statement(SearchPredictorKeywordTable, values, ended)) return;
        if (ended) break;
        // A group number marks the first predefined split. It has been parsed with the predictor
        // table already, so its values stay in `values` and are used after the sort. No other
        // statement may be parsed in between, or this split would be lost.
        if (given(values, kSearchSplitGroupSlot)) {
            split_pending = true;
            break;
        }
        const std::string refusal = add_predictor_set(
            variables_of(values, kSearchPredictorsSlot), integers_of(values, kSearchCodesSlot),
            values.slot(kSearchPredictorTypeSlot), integer_of(values, kSearchRankSlot));
        // A refused set is skipped and the next statement read. The parse is begun afresh only
        // after a set was accepted.
        if (!refusal.empty()) {
            core::report_option_error(refusal);
            continue;
        }
        core::begin_option_parse(kPredictorCapacity);
    }
    if (state.Predictors.empty()) {
        core::report_error("No predictors specified");
        core::set_abort_flag();
        return;
    }
    // The sort belongs exactly here: after the last set, because it orders them all, and before
    // the first split, because split records hold indexes into the sorted list.
    sort_search_predictors(state.Predictors);

    OpenGroups open;
    if (split_pending) take_predefined_split(values, open);
    // The condition does not change inside the loop. It only skips the loop when no split was
    // given, and the end of input or a cancelled statement gets out of it.
    while (split_pending) {
        core::begin_option_parse(kSplitCapacity);
        if (!parse_statement(SearchSplitKeywordTable, values, ended)) return;
        if (ended) break;
        take_predefined_split(values, open);
    }
}

// ---- dialogs 195 to 197 ----

using core::field_text;

bool read_variable_field(Dialog& dialog, int control, int& value) {
    bool error = false;
    // The variable parser also reads the plain whole numbers of the dialogs, such as MIN, MAX, the
    // rank and the group. `value` is overwritten even when the field is refused.
    value = core::parse_variable_number(field_text(dialog, control), error);
    return error ? core::refuse_field(dialog, control) : true;
}

// A list of codes; false (the field marked) when it does not parse.
bool read_codes_field(Dialog& dialog, int control, std::vector<int>& codes) {
    bool error = false;
    const int count = core::parse_integer_list(codes, field_text(dialog, control), kSearchMaxPredictorCodes, error);
    if (error || count < 0) return core::refuse_field(dialog, control);
    // The parser reports the number of codes separately, so the vector is cut to that count. A
    // count of 0 is accepted here and leaves the decision to the caller's check: a predictor set
    // then gets 0 to 9, a split is refused.
    codes.resize(static_cast<std::size_t>(count));
    return true;
}

bool read_real_field(Dialog& dialog, int control, double& value) {
    bool error = false;
    value = core::parse_real_text(field_text(dialog, control), error);
    return error ? core::refuse_field(dialog, control) : true;
}

// The texts of dialog 195 as the log repeats them, and the values read.
struct MainPage {
    MainValues values;
    std::string dependents;
    std::vector<std::pair<std::string, std::string>> logged;  // keyword, text
};

bool take_main_page(Dialog& dialog, MainPage& page) {
    MainValues& v = page.values;
    // The page can be taken more than once when a field is refused. Without this reset the logged
    // texts of the earlier attempt would be repeated in the statement.
    v = MainValues{};
    page.logged.clear();
    if (dialog.checked(kRegressionRadio)) v.analysis = SearchAnalysis::Regression;
    if (dialog.checked(kChiRadio)) v.analysis = SearchAnalysis::Chi;
    if (dialog.checked(kTauRadio)) v.analysis = SearchAnalysis::Tau;
    v.print[0] = dialog.checked(kDictionaryRadio);
    v.print[1] = dialog.checked(kDictionaryLabelsRadio);
    for (std::size_t b = 0; b < kPrintBoxes.size(); ++b) v.print[b + 2] = dialog.checked(kPrintBoxes[b]);
    if (!read_variable_field(dialog, kWeightField, v.weight)) return false;
    if (!read_variable_field(dialog, kRecodeField, v.recode)) return false;

    bool error = false;
    page.dependents = field_text(dialog, kDependentField);
    const int count = core::parse_variable_list(v.dependents, page.dependents, kSearchMaxDependents, error);
    if (error || count < 1) return core::refuse_field(dialog, kDependentField);
    v.dependents.resize(static_cast<std::size_t>(count));
    // The slashes are counted in the typed text, since in the parsed list they only appear as 0
    // entries.
    v.slashes = static_cast<int>(std::count(page.dependents.begin(), page.dependents.end(), '/'));

    // Each further field is logged when not blank; a blank EXPL, MIN or OUTD
    // as 0, the value the run takes.
    const auto log = [&page, &dialog](std::string_view keyword, int control, bool zero_when_blank) {
        std::string text = field_text(dialog, control);
        if (text.empty() && zero_when_blank) text = "0";
        if (!text.empty()) page.logged.emplace_back(keyword, text);
    };
    if (!read_variable_field(dialog, kCovariateField, v.covariate)) return false;
    log("COV=", kCovariateField, false);
    if (!read_variable_field(dialog, kMinimumField, v.minimum)) return false;
    log("MIN=", kMinimumField, true);
    if (!read_variable_field(dialog, kIdField, v.id)) return false;
    log("IDVAR=", kIdField, false);
    if (!read_real_field(dialog, kSymmetryField, v.symmetry)) return false;
    log("SYM=", kSymmetryField, false);
    if (!read_variable_field(dialog, kGroupField, v.group)) return false;
    log("GROUP=", kGroupField, false);
    if (!read_variable_field(dialog, kMaximumField, v.maximum)) return false;
    // take_main_values has the same limits, but testing here lets the dialog mark the field in
    // question instead of giving a general message.
    if (v.maximum < 1 || v.maximum > kSearchMaxSplits) return core::refuse_field(dialog, kMaximumField);
    log("MAX=", kMaximumField, false);
    if (!read_real_field(dialog, kExplainedField, v.explained)) return false;
    log("EXPL=", kExplainedField, true);
    if (!read_real_field(dialog, kNullField, v.null)) return false;
    log("NULL=", kNullField, false);
    const std::string residuals = field_text(dialog, kResidualsField);
    const int residual_count = core::parse_variable_list(v.residuals, residuals, kSearchMaxResiduals, error);
    if (error || residual_count < 0) return core::refuse_field(dialog, kResidualsField);
    v.residuals.resize(static_cast<std::size_t>(residual_count));
    log("RESIDUALS=", kResidualsField, false);
    if (!read_real_field(dialog, kOutlierField, v.outlier)) return false;
    log("OUTD=", kOutlierField, true);

    // The combined rules are checked while the dialog is still in use, so the user can correct the
    // entry. When this succeeds, the options and the variable list are already in the search
    // state, and the caller has only the log to write.
    const std::string refusal = take_main_values(v);
    if (refusal.empty()) return true;
    core::report_error(refusal);
    return false;
}

void log_main_page(const MainPage& page) {
    static constexpr std::array<std::string_view, 5> kAnalysisWords = {"MEANS,", "REGRESSION,", "CHI,",
                                                                        "RANK,", "TAU,"};
    const MainValues& v = page.values;
    // A reference to the shared log line: what is appended through it is what log_statement, which
    // takes no argument, finds there.
    std::string& line = core::shared_text().StatementLogLine;
    line = "ANALYSIS=" + std::string(kAnalysisWords[static_cast<std::size_t>(v.analysis) - 1]);
    std::array<std::string, 8> words;
    std::array<int, 8> flags{};
    for (std::size_t w = 0; w < words.size(); ++w) {
        words[w] = std::string(SearchPrintWords[w]);
        flags[w] = v.print[w] ? 1 : 0;
    }
    core::log_common_options(v.weight, v.recode, 0, words, flags, static_cast<int>(words.size()));
    core::append_log_item(line, "DEPV=" + page.dependents);
    for (const auto& [keyword, text] : page.logged) core::append_log_item(line, keyword + text);
    core::log_statement();
}

bool read_main_dialog() {
    Dialog dialog(kMainDialog);
    for (int control : {kDependentField, kWeightField, kCovariateField, kIdField})
        dialog.on(control, core::browse_dictionary_variables);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    MainPage page;
    if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::ShowAgain,
                                   [&page](Dialog& box) { return take_main_page(box, page); }))
        return false;
    // Logged once the dialog has been accepted, so refused attempts leave no statement behind.
    log_main_page(page);
    return true;
}

bool take_predictor_page(Dialog& dialog) {
    bool error = false;
    std::vector<int> variables;
    const int count = core::parse_variable_list(variables, field_text(dialog, kVariablesField),
                                                kSearchMaxPredictors, error);
    if (error || count < 1) return core::refuse_field(dialog, kVariablesField);
    variables.resize(static_cast<std::size_t>(count));
    std::vector<int> codes;
    if (!read_codes_field(dialog, kPredictorCodesField, codes)) return false;
    // A blank rank is the default, as in a statement without RANK=.
    int rank = 1;
    if (!field_text(dialog, kRankField).empty() && !read_variable_field(dialog, kRankField, rank)) return false;
    int type = kMonotonicPredictor;
    for (std::size_t t = 0; t < kTypeRadios.size(); ++t)
        if (dialog.checked(kTypeRadios[t])) type = static_cast<int>(t) + 1;

    // The set is added before anything is logged. A saved statement therefore stands for a set
    // that passed the checks.
    const std::string refusal = add_predictor_set(variables, codes, type, rank);
    if (!refusal.empty()) {
        core::report_error(refusal);
        return false;
    }
    std::string& line = core::shared_text().StatementLogLine;
    line = "VARS=" + field_text(dialog, kVariablesField);
    if (!codes.empty()) core::append_log_item(line, "CODES=" + field_text(dialog, kPredictorCodesField));
    core::append_log_item(line, std::string(1, "MFS"[type - 1]));
    if (!field_text(dialog, kRankField).empty()) core::append_log_item(line, "RANK=" + field_text(dialog, kRankField));
    core::log_statement();
    return true;
}

bool take_split_page(Dialog& dialog, OpenGroups& open) {
    int group = 0;
    int variable = 0;
    if (!read_variable_field(dialog, kSplitGroupField, group)) return false;
    if (!read_variable_field(dialog, kSplitVariableField, variable)) return false;
    std::vector<int> codes;
    if (!read_codes_field(dialog, kSplitCodesField, codes)) return false;
    // `open` lives in the caller and carries the open groups from one page to the next, so this
    // page may split a group made by an earlier one.
    const std::string refusal = add_predefined_split(group, variable, codes, open);
    if (!refusal.empty()) {
        core::report_error(refusal);
        return false;
    }
    std::string& line = core::shared_text().StatementLogLine;
    line = "GNUM=" + field_text(dialog, kSplitGroupField);
    if (!codes.empty()) core::append_log_item(line, "CODES=" + field_text(dialog, kSplitCodesField));
    core::append_log_item(line, "VAR=" + field_text(dialog, kSplitVariableField));
    core::log_statement();
    return true;
}

// One dialog per item until DONE; false when cancelled.
bool read_list_dialog(int number, int caption, std::string_view item,
                      const std::function<bool(Dialog&)>& take_page) {
    for (int n = 1;; ++n) {
        Dialog dialog(number);
        dialog.set_text(caption, std::string(item) + std::to_string(n));
        // DONE is off on the first predictor page because a run needs at least one predictor.
        // Predefined splits are optional, so their first page can be left with DONE at once.
        dialog.enable(kDoneButton, number != kPredictorDialog || n > 1);
        dialog.on(number == kPredictorDialog ? kVariablesField : kSplitVariableField,
                  core::browse_dictionary_variables);
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::ShowAgain, take_page, kDoneButton);
        if (result == core::OptionsDialogResult::Cancelled) return false;
        // Any result other than cancelled or done means the page was accepted, and the loop opens
        // a fresh dialog with the next number in its caption.
        if (result == core::OptionsDialogResult::Done) return true;
    }
}

void read_options_from_dialogs() {
    SearchState& state = search_state();
    if (!read_main_dialog()) return;
    if (!read_list_dialog(kPredictorDialog, kPredictorCaption, "Predictor set ", take_predictor_page))
        return;
    // As in the run file, the sort has to come between the last predictor set and the first split,
    // whose record stores an index into this list.
    sort_search_predictors(state.Predictors);
    OpenGroups open;
    if (!read_list_dialog(kSplitDialog, kSplitCaption, "Split ",
                          [&open](Dialog& dialog) { return take_split_page(dialog, open); }))
        return;
    // A saved run file can go on with other commands.
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
}

// ---- the heading, the dictionary and the layout ----

// "0Dependent variables:" or "0Predictor variables:" and the variables,
// `per_line` to a line.
void print_variable_lines(std::string_view label, const std::vector<int>& variables, int per_line) {
    std::string line = std::string(label);
    int on_line = 0;
    for (int variable : variables) {
        // Testing before a variable is added avoids an empty last line: 18 dependents fit on one
        // line, and the 19th starts another. The continuation is as long as the label, so its
        // numbers line up with those above.
        if (on_line == per_line) {
            core::print_line(line);
            line = " " + std::string(label.size() - 1, ' ');
            on_line = 0;
        }
        line += " " + core::format_variable_number(variable, 0, false);
        ++on_line;
    }
    core::print_line(line);
}

void print_search_heading() {
    static constexpr std::array<std::string_view, 5> kAnalysisNames = {"MEANS", "REGRESSION", "CHI",
                                                                        "RANK", "TAU"};
    const SearchState& state = search_state();
    const SearchOptions& o = state.Options;
    core::print_command_header("SEARCHING FOR STRUCTURE");
    core::print_line("0ANALYSIS TYPE: " + std::string(kAnalysisNames[static_cast<std::size_t>(o.Analysis) - 1]));
    // The tree goes to RESIDUAL only for a group variable.
    core::print_run_conditions(o.WeightVariable, o.RecodeSet, {{"RESIDUAL", o.GroupVariable != 0}});
    const auto first = state.VariableList.begin();
    // The first DependentCount entries of VariableList are the dependents, because
    // take_main_values puts them in before the weight, covariate and ID.
    print_variable_lines("0Dependent variables:", std::vector<int>(first, first + o.DependentCount),
                         kDependentsPerLine);
    // The predictors follow the leading variables, in the order given.
    const std::vector<int> predictors(first + state.leading_count(), state.VariableList.end());
    print_variable_lines("0Predictor variables:", predictors, kPredictorsPerLine);
    if (o.CovariateVariable != 0)
        core::print_line("0Covariate:  " + core::format_variable_number(o.CovariateVariable, 0, false));
}

// GETDIC, the case record's layout with UPDIC, and SETDIC.
void lay_out_case_records() {
    SearchState& state = search_state();
    SearchOptions& o = state.Options;
    int count = static_cast<int>(state.VariableList.size());
    core::getdic(state.InputSet, "IN  ", core::kGetdicRealsWithLabels, o.ListingLevel, count,
                 state.VariableList, core::kKeepMissingData, o.RecodeSet);
    if (core::aborted()) {
        // Clearing the number keeps a set whose dictionary failed from being taken for the run's
        // input.
        state.InputSet = 0;
        return;
    }
    const int set = state.InputSet;
    // Each leading variable first gets an 8-byte real in list order, at bytes 1, 9, 17 and so on.
    // The calls further down then place the covariate of a regression, the ID and a single
    // categorical dependent where they are really wanted, so they must follow this loop.
    for (int i = 1; i <= state.leading_count(); ++i) core::updic(set, 8 * (i - 1) + 1, 8, -1, 'F', i);
    // J counts the bytes in front of the next field. MEANS with an ID puts the ID at byte 33 and
    // raises J from 32 to 40, and the predictors follow as 4-byte integers at 41, 45 and so on.
    int J = 0;
    switch (o.Analysis) {
        case SearchAnalysis::Means:
            J = 32;
            break;
        case SearchAnalysis::Regression:
            J = 56;
            core::updic(set, 33, 8, -1, 'F', o.CovariatePosition);
            break;
        default:
            J = 8 * (o.DependentCount + 1);
            // A single categorical dependent is read as a 4-byte integer code. Several dependents
            // stay reals, one for each category.
            if (o.DependentCount == 1) core::updic(set, 1, 4, 0, 'I', 1);
            break;
    }
    if (o.IdPosition != 0) {
        core::updic(set, J + 1, 8, -1, 'F', o.IdPosition);
        J += 8;
    }
    for (const SearchPredictorEntry& entry : state.Predictors) {
        core::updic(set, J + 1, 4, 0, 'I', entry.ListPosition);
        J += 4;
    }
    core::setdic(set);
    if (core::aborted()) return;

    // SETDIC keeps the fields in list order, so read back where each landed.
    state.IdIndex = o.IdPosition != 0 ? (core::output_loc(set, o.IdPosition) - 1) / 8 + 1 : 1;
    for (SearchPredictorEntry& entry : state.Predictors)
        entry.ValueSlot = (core::output_loc(set, entry.ListPosition) - 1) / 4 + 1;
    int end = 0;
    const core::VariableTable& table = core::unit_set(set).variables;
    for (int i = 1; i <= count; ++i)
        end = std::max(end, table.entry(i).output_loc + table.entry(i).output_width - 1);
    // The length is rounded up to whole doubles, because an odd number of 4-byte predictors ends
    // in the middle of one. A last byte of 44 gives (44 + 7) / 8 = 6 doubles.
    state.RecordDoubles = (end + 7) / 8;
    switch (o.Analysis) {
        case SearchAnalysis::Means: state.Wa = 4; state.Wg = 6; break;
        case SearchAnalysis::Regression: state.Wa = 9; state.Wg = 11; break;
        default: state.Wa = o.K + 2; state.Wg = o.K + 4; break;
    }
}

}  // namespace

void sort_search_predictors(std::vector<SearchPredictorEntry>& entries) {
    const int count = static_cast<int>(entries.size());
    if (count < 2) return;
    // A Shell sort by ascending rank with gaps of the form 2^m - 1. Ten entries give i = 4 and the
    // gaps 7, 3, 1.
    int i = 2;
    while ((1 << i) < count) ++i;
    for (int gap = (1 << (i - 1)) - 1; gap >= 1; gap = (gap - 1) / 2) {
        for (int k = gap; k < count; ++k) {
            const SearchPredictorEntry moving = entries[static_cast<std::size_t>(k)];
            int j = k;
            // Entries of equal rank can still change places at the wider gaps. Five entries A to E
            // with ranks 1, 1, 1, 0, 1 come out as D, B, C, A, E. The split search keeps the
            // earlier predictor when gains are equal, so a stable sort here could change which
            // split is chosen.
            while (j >= gap && entries[static_cast<std::size_t>(j - gap)].Rank > moving.Rank) {
                entries[static_cast<std::size_t>(j)] = entries[static_cast<std::size_t>(j - gap)];
                j -= gap;
            }
            entries[static_cast<std::size_t>(j)] = moving;
        }
    }
}

void read_search_options() {
    SearchState& state = search_state();
    // The search state outlives a single command, so the lists are emptied before either source
    // adds to them.
    state.VariableList.clear();
    state.Predictors.clear();
    state.CodeList.clear();
    state.PredefinedSplits.clear();
    state.InputSet = 0;
    if (core::is_dialog_mode()) {
        read_options_from_dialogs();
    } else {
        read_options_from_run_file();
    }
    // After an abort nothing is printed and no dictionary is read. The heading comes before the
    // layout because it needs only the options and the variable numbers.
    if (core::aborted()) return;
    print_search_heading();
    lay_out_case_records();
}

}  // namespace kalv::regression
