// QUORVEX's options from a run file, the layout of variable_list both paths
// share, and their common end: heading, duplicate check, GETDIC and SETDIC.
#include "imputation_bridge/quorvex.h"
#include "imputation_bridge/quorvex_lists.h"
#include "imputation_bridge/quorvex_steps.h"

#include "core/cases/getdic.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"
#include "resources/quorvex_keywords.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::imputation_bridge {
namespace {

using namespace resources;

// Selected variables keep their names and dictionary records (with their
// labels) for the setup and the imputed data's dictionary; 8-byte reals.
constexpr std::string_view kGetdicFlags = "111010F";
// The weight goes to the package, not to the case counts.
constexpr int kNoWeightingLine = 32767;

// ---- values the parser left ----

std::vector<int> list_of(const core::OptionValues& values, int keyword) {
    // A keyword's two slots are the index of its first value and the number of values. A count of
    // 0 gives an empty list, which callers append like any other.
    const int s = values.first_slot(keyword);
    std::vector<int> list;
    for (int i = 0; i < values.slot(s + 1); ++i) list.push_back(values.variable_at(values.slot(s) + i));
    return list;
}

// Reads at start + index without looking at the count, so for a keyword not given it returns
// whatever the parser holds there. Code that must tell "not given" from a value asks given_count.
int integer_of(const core::OptionValues& values, int keyword, int index = 0) {
    return values.integer_at(values.slot(values.first_slot(keyword)) + index);
}

int given_count(const core::OptionValues& values, int keyword) {
    return values.slot(values.first_slot(keyword) + 1);
}

double real_of(const core::OptionValues& values, int keyword) {
    return values.real_at(values.slot(values.first_slot(keyword)));
}

std::string text_of(const core::OptionValues& values, int keyword) {
    const int s = values.first_slot(keyword);
    return values.text_at(values.slot(s), values.slot(s + 1));
}

bool print_word(const core::OptionValues& values, int word) {
    // word is the offset of one PRINT word from the keyword's first slot; here a slot is a flag,
    // not an index into the values.
    return values.slot(values.first_slot(kQuorvexPrint) + word) != 0;
}

// A real as the user gave it: MINCODI=0.001 is written 0.001.
std::string real_text(double value) {
    char text[32];
    // %g keeps six significant digits and turns to exponent form for small values: 0.00001 becomes
    // 1e-05.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A BOUNDS, RESTRICT or ESTIMATES text, upper case outside quotes.
std::string take_statement_text(const core::OptionValues& values, int keyword, int& length) {
    std::string text = text_of(values, keyword);
    // The setup writer recognizes a variable by a capital V or R, so v5 outside quotes must be V5
    // before the text gets there.
    core::uppercase_outside_quotes(text);
    length = static_cast<int>(text.size());
    return text;
}

// Fills the block from the statement; the message refusing it, or empty.
std::string take_run_file_values(const core::OptionValues& values, QuorvexOptions& options) {
    options.root_name = values.named(kQuorvexName) ? text_of(values, kQuorvexName)
                                                   : std::string(kDefaultRootName);
    // A refusal leaves the block partly filled, and the caller then parses another statement into
    // the same block. Whatever a statement may leave unset therefore has to be reset on the way,
    // as the limit texts and the lists are.
    if (std::string refusal = root_name_refusal(options.root_name); !refusal.empty()) return refusal;
    options.recode_number = integer_of(values, kQuorvexRecode);
    options.listing_level = core::listing_level(print_word(values, kQuorvexPrintDictionary),
                                                print_word(values, kQuorvexPrintCodes));
    options.print_statement =
        print_word(values, kQuorvexPrintDetails) ? "PRINT DETAILS;" : "PRINT STANDARD;";
    options.display_coefficients = print_word(values, kQuorvexPrintCoefficients);
    // The limits are written further down on condition, so without this a value from a refused
    // statement would stay for the next one. An empty text means that no line is written for that
    // limit.
    for (std::string* limit : {&options.maxp_text, &options.minrsqd_text, &options.maxlogi_text,
                               &options.mincodi_text})
        limit->clear();
    options.iterations = integer_of(values, kQuorvexIterations);
    options.multiples = integer_of(values, kQuorvexMultiples);
    options.seed = integer_of(values, kQuorvexSeed);
    options.perturb_sir = values.slot(values.first_slot(kQuorvexPerturb)) == kQuorvexPerturbSir;

    clear_quorvex_lists(options);
    // The continuous variables open the list, so their first position is 1 and needs no field.
    int unused_first = 0;
    append_analysis_variables(options, list_of(values, kQuorvexVars), unused_first,
                              options.continuous_count);
    append_analysis_variables(options, list_of(values, kQuorvexCategorical),
                              options.categorical_first, options.categorical_count);
    append_analysis_variables(options, list_of(values, kQuorvexCount), options.count_vars_first,
                              options.count_vars_count);
    append_analysis_variables(options, list_of(values, kQuorvexMixed), options.mixed_first,
                              options.mixed_count);
    append_analysis_variables(options, list_of(values, kQuorvexTransfer), options.transfer_first,
                              options.transfer_count);
    // These three follow the five groups so that a variable already in one of them is found and
    // shared. They must also precede the sub-lists, since an appended variable moves
    // variable_count. With VARS=V5,V7 a weight V7 gets position 2, while a weight V9 is appended
    // and gets position 3.
    options.weight_position = special_variable_position(options, integer_of(values, kQuorvexWeight));
    options.cluster_position = special_variable_position(options, integer_of(values, kQuorvexCluster));
    options.stratum_position = special_variable_position(options, integer_of(values, kQuorvexStratum));

    struct ConvertedList {
        int keyword;
        std::string_view name;
        std::string_view refusal;
        int QuorvexOptions::*first;
        int QuorvexOptions::*count;
    };
    // The member pointers let one lambda fill the first and count of whichever list it is handed.
    // True means that the variables of the list were found among the analysis variables.
    const auto convert = [&](const ConvertedList& list) {
        return append_positions(options, list_of(values, list.keyword), list.name,
                                options.*list.first, options.*list.count) == 0;
    };
    constexpr ConvertedList kDescribeLists[] = {
        {kQuorvexInteract, "INTERACTION", "CHKVARS interAct ", &QuorvexOptions::interact_first,
         &QuorvexOptions::interact_count},
        {kQuorvexMeans, "MEANS", "CHKVARS means ", &QuorvexOptions::means_first,
         &QuorvexOptions::means_count},
        {kQuorvexTable, "TABLE", "CHKVARS table ", &QuorvexOptions::table_first,
         &QuorvexOptions::table_count},
        {kQuorvexBy, "Describe BY", "CHKVARS by ", &QuorvexOptions::by_first, &QuorvexOptions::by_count},
    };
    // From here on variable_count must stay put: the setup writer takes a list starting beyond it
    // as positions. With VARS=V5,V7 and MEANS=V7, entry 3 is appended as 7 and becomes 2.
    for (const ConvertedList& list : kDescribeLists)
        if (!convert(list)) return std::string(list.refusal);
    // Pair and difference entries are plain numbers, not variables, so they are appended without
    // conversion and reach the setup as typed.
    append_entries(options, list_of(values, kQuorvexPair), options.pair_first, options.pair_count);
    append_entries(options, list_of(values, kQuorvexDiff), options.diff_first, options.diff_count);
    if (!convert({kQuorvexContrast, "CONTRAST", "", &QuorvexOptions::contrast_first,
                  &QuorvexOptions::contrast_count}))
        return "CHKVARS contrast ";

    // The field first holds the variable number and is then turned into a position in place, as
    // are the offset, censor and ID fields below.
    options.dependent_position = integer_of(values, kQuorvexDependent);
    if (find_selected_variable(options.dependent_position, "Dependent") != 0) return "CHKVARS depv ";
    if (!convert({kQuorvexPredictors, "Predictor", "", &QuorvexOptions::predictor_first,
                  &QuorvexOptions::predictor_count}))
        return "CHKVARS pred ";
    // The room must directly follow the predictors, before another list is appended, because the
    // added ones are written right behind them. The categorical list is not in the block yet,
    // hence the count from the parser.
    reserve_predictor_room(options, std::max(given_count(values, kQuorvexCategoricalPredictors), 0));
    // Taken before the categorical predictors join, so predictor_count still covers the predictor
    // list alone; categorical predictors by themselves request no regression.
    options.regress_requested = options.dependent_position != 0 && options.predictor_count > 0;
    if (!convert({kQuorvexCategoricalPredictors, "CATEGORICAL", "",
                  &QuorvexOptions::categorical_predictor_first,
                  &QuorvexOptions::categorical_predictor_count}))
        return "CHKVARS cat ";
    // Both lists hold positions by now, which is what makes them comparable.
    add_categorical_predictors(options);
    if (!convert({kQuorvexRegressBy, "Regression BY", "", &QuorvexOptions::regress_by_first,
                  &QuorvexOptions::regress_by_count}))
        return "CHKVARS by2 ";
    options.no_intercept = values.slot(values.first_slot(kQuorvexNoIntercept)) != 0;
    // The link is a number from 1. Clamping keeps the table index in range: 0 or less takes the
    // first statement, 3 takes index 2, and a number past the end takes the last statement.
    const int link = values.slot(values.first_slot(kQuorvexLink));
    options.link_statement = std::string(LinkStatementTable[static_cast<std::size_t>(
        std::clamp(link, 1, static_cast<int>(LinkStatementTable.size())) - 1)]);

    // Both offset variables or neither: the OFFSETS statement names two.
    options.offset_count_position = integer_of(values, kQuorvexOffsets, 0);
    options.offset_code_position = integer_of(values, kQuorvexOffsets, 1);
    // The comparison is true when exactly one of the two is 0; both missing passes, and the setup
    // then writes no OFFSETS statement.
    if ((options.offset_count_position == 0) != (options.offset_code_position == 0))
        return "Missing OFFSET variable.";
    if (find_selected_variable(options.offset_count_position, "OFFSET COUNT") != 0 ||
        find_selected_variable(options.offset_code_position, "OFFSET CODE") != 0)
        return "CHKVARS offset ";

    // For MINCODI and MAXLOGI a 0 counts as not given and leaves the text empty. MAXP and MINRSQD
    // below go by the number of values instead, so a 0 given there is written out.
    if (const double mincodi = real_of(values, kQuorvexMincodi); mincodi != 0.0)
        options.mincodi_text = real_text(mincodi);
    if (const int maxlogi = integer_of(values, kQuorvexMaxlogi); maxlogi != 0)
        options.maxlogi_text = std::to_string(maxlogi);
    // CENSOR carries two values: the variable at index 0 and its code at index 1. The code is kept
    // as text because the setup inserts it between parentheses.
    options.censor_position = integer_of(values, kQuorvexCensor, 0);
    if (find_selected_variable(options.censor_position, "CENSOR") != 0) return "CHKVARS censor ";
    options.censor_code_text = std::to_string(integer_of(values, kQuorvexCensor, 1));

    // The length is set before the text is checked, so it describes the upper-cased text even when
    // the statement is refused.
    options.restrict_text = take_statement_text(values, kQuorvexRestrict, options.restrict_length);
    if (std::string refusal = statement_text_refusal("RESTRICT", options.restrict_text); !refusal.empty())
        return refusal;
    options.bounds_text = take_statement_text(values, kQuorvexBounds, options.bounds_length);
    if (std::string refusal = statement_text_refusal("BOUNDS", options.bounds_text); !refusal.empty())
        return refusal;
    if (given_count(values, kQuorvexMaxp) > 0) options.maxp_text = std::to_string(integer_of(values, kQuorvexMaxp));
    if (given_count(values, kQuorvexMinrsqd) > 0)
        options.minrsqd_text = real_text(real_of(values, kQuorvexMinrsqd));
    options.estimates_text = take_statement_text(values, kQuorvexEstimates, options.estimates_length);
    if (std::string refusal = statement_text_refusal("ESTIMATES", options.estimates_text); !refusal.empty())
        return refusal;

    options.write_predout = values.slot(values.first_slot(kQuorvexWritePredout)) != 0;
    options.write_repout = values.slot(values.first_slot(kQuorvexWriteRepout)) != 0;
    options.write_estout = values.slot(values.first_slot(kQuorvexWriteEstout)) != 0;
    options.id_position = integer_of(values, kQuorvexWriteId);
    if (find_selected_variable(options.id_position, "ID") != 0) return "CHKVARS ID";
    // Transfer, weight, cluster and stratum variables count here too, so a statement with just one
    // of them passes.
    if (options.variable_count <= 0) return "No variables!";
    return "";
}

void read_run_file_options(QuorvexOptions& options) {
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    // The parser is prepared once, before the loop; a refused statement leads to another parse,
    // not to a new start.
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(QuorvexKeywordTable, values);
        // The flag makes read_quorvex_options return before the common end, so a cancelled run
        // neither prints a heading nor reads a dictionary.
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        const std::string refusal = take_run_file_values(values, options);
        // The loop ends with an accepted statement or with an abort; a refusal is reported and the
        // next statement is read.
        if (refusal.empty()) return;
        core::report_option_error(refusal);
    }
}

// Two entries for one variable would give the imputed data's dictionary two
// records of one number.
bool report_duplicates(const QuorvexOptions& options) {
    bool found = false;
    // Compares each analysis entry with those before it and goes on after a match, so one run
    // lists all clashes. Three copies of one variable give three lines. The sub-lists past
    // variable_count stay out, since they repeat variables by position.
    for (int i = options.variable_count; i >= 2; --i) {
        const int entry = options.entry(i);
        for (int j = 1; j < i; ++j) {
            // Signs are dropped because V5 (entry 5) and R5 (entry -5) share the number 5. For the
            // list 5, -5 the later entry is negative and the earlier one differs from it, which
            // leads to the "matches an input variable" message.
            if (std::abs(options.entry(j)) != std::abs(entry)) continue;
            const std::string number = std::to_string(std::abs(entry));
            if (entry > 0) {
                core::print_line("0V" + number + " is used twice and would cause a duplicate in the output dictionary");
            } else if (options.entry(j) == entry) {
                core::print_line("0R" + number + " is used twice and would cause a duplicate in the output dictionary");
            } else {
                core::print_line("0R" + number +
                                 " matches an input variable and will cause a duplicate in the output dictionary");
            }
            found = true;
        }
    }
    return found;
}

}  // namespace

// The predictor, categorical predictor and regression BY fields are not reset here; the run-file
// path sets them when it appends those lists.
void clear_quorvex_lists(QuorvexOptions& options) {
    options.variable_list.clear();
    options.variable_count = 0;
    options.list_end = 0;
    options.continuous_count = 0;
    // 0 stands for "no variable" in the position fields and "no entries" in the counts. A field
    // added for a new list of this group belongs here as well, or it keeps its value from the
    // previous statement.
    for (int* field : {&options.categorical_first, &options.categorical_count, &options.count_vars_first,
                       &options.count_vars_count, &options.mixed_first, &options.mixed_count,
                       &options.transfer_first, &options.transfer_count, &options.weight_position,
                       &options.cluster_position, &options.stratum_position, &options.interact_first,
                       &options.interact_count, &options.means_first, &options.means_count,
                       &options.table_first, &options.table_count, &options.by_first, &options.by_count,
                       &options.pair_first, &options.pair_count, &options.diff_first, &options.diff_count,
                       &options.contrast_first, &options.contrast_count})
        *field = 0;
}

// Positions count from 1: with list_end 4, two entries give first 5, count 2 and list_end 6. An
// empty list still gets a first, so test count to see whether there is one. The entries must not
// view variable_list itself, because resizing and inserting can move its storage.
void append_entries(QuorvexOptions& options, std::span<const int> entries, int& first, int& count) {
    // Brings the vector to exactly list_end entries, so that the insertion below lands at first.
    options.variable_list.resize(static_cast<std::size_t>(options.list_end));
    first = options.list_end + 1;
    count = static_cast<int>(entries.size());
    options.variable_list.insert(options.variable_list.end(), entries.begin(), entries.end());
    options.list_end += count;
}

void append_analysis_variables(QuorvexOptions& options, std::span<const int> entries, int& first,
                               int& count) {
    append_entries(options, entries, first, count);
    // Takes everything up to list_end as analysis variables; called after a sub-list, it would
    // count that sub-list's entries too.
    options.variable_count = options.list_end;
}

int special_variable_position(QuorvexOptions& options, int number) {
    if (number == 0) return 0;
    // The search stops at variable_count and compares signed numbers, so R5 (-5) does not match V5
    // (5).
    const auto end = options.variable_list.begin() + options.variable_count;
    if (const auto found = std::find(options.variable_list.begin(), end, number); found != end)
        return static_cast<int>(found - options.variable_list.begin()) + 1;
    int first = 0;
    int count = 0;
    append_analysis_variables(options, std::span<const int>(&number, 1), first, count);
    return first;
}

int append_positions(QuorvexOptions& options, std::span<const int> entries, std::string_view name,
                     int& first, int& count) {
    // The search below is given just the range, so the entries have to be in the list before it
    // runs.
    append_entries(options, entries, first, count);
    return find_selected_variables(first, count, name);
}

void reserve_predictor_room(QuorvexOptions& options, int categorical) {
    // At most `categorical` entries can join, so this is enough even when none is a predictor
    // already. With 2 predictors at 10 and 11 and 3 categorical ones, 3 zeros fill 12 to 14 and
    // the next list starts at 15.
    const int room = std::max(options.predictor_count, categorical);
    options.list_end += room;
    options.variable_list.resize(static_cast<std::size_t>(options.list_end), 0);
}

void add_categorical_predictors(QuorvexOptions& options) {
    const int first = options.categorical_predictor_first;
    for (int i = first; i < first + options.categorical_predictor_count; ++i) {
        const int position = options.entry(i);
        // Looked up afresh for each candidate because predictor_count grows, so a variable named
        // twice in the categorical list joins once.
        const auto predictors = options.variable_list.begin() + (options.predictor_first - 1);
        if (std::find(predictors, predictors + options.predictor_count, position) !=
            predictors + options.predictor_count)
            continue;
        // Overwrites a reserved zero; without the reservation this would hit the list that
        // follows. Predictors 2, 3 with categorical 3, 4 become 2, 3, 4.
        options.entry(options.predictor_first + options.predictor_count) = position;
        ++options.predictor_count;
    }
}

void finish_quorvex_options(QuorvexOptions& options) {
    // Contrasts are not in the sum: a contrast alone does not request the section, it is written
    // when one of these lists does.
    options.describe_requested =
        options.means_count + options.table_count + options.by_count + options.pair_count + options.diff_count > 0;
    options.impute_requested = imputation_requested(options);
    // Before the first line of the listing: standard output's file among
    // the run's files must not get any of it.
    if (!files_clear_of_run(options)) {
        core::set_abort_flag();
        return;
    }
    core::print_command_header("INTERFACE");
    core::print_run_conditions(kNoWeightingLine, options.recode_number);
    // The run-file path has refused an empty list already, so this stops the dialog path.
    if (options.variable_count <= 0) {
        core::report_error("No variables specified; nothing to do");
        core::set_abort_flag();
        return;
    }
    // Has to precede GETDIC, which would otherwise be asked for the same number twice.
    if (report_duplicates(options)) {
        core::set_abort_flag();
        return;
    }
    // GETDIC gets copies of the list and the count, so the positions stored in the block stay
    // valid whatever it does to its arguments. The sub-lists are left out because they hold
    // positions, not variable numbers.
    std::vector<int> analysis(options.variable_list.begin(),
                              options.variable_list.begin() + options.variable_count);
    int count = options.variable_count;
    core::getdic(options.input_set, "IN  ", kGetdicFlags, options.listing_level, count, analysis,
                 core::kReplaceMissingData, options.recode_number);
    if (core::aborted()) {
        // Back to 0, the value read_quorvex_options starts from, so that no set is named after a
        // failed read.
        options.input_set = 0;
        return;
    }
    core::setdic(options.input_set);
    // Each analysis variable takes one 8-byte real, so 4 variables make 32 bytes. This must agree
    // with the WIDTH 8 in the setup's VARIABLES section.
    options.record_length = 8 * options.variable_count;
}

void read_quorvex_options() {
    QuorvexOptions& options = quorvex_options();
    // The block is shared, so what an earlier run left in these fields is cleared before either
    // path fills it.
    options.input_set = 0;
    options.maxp_text.clear();
    options.minrsqd_text.clear();
    options.maxlogi_text.clear();
    options.mincodi_text.clear();
    if (core::is_dialog_mode()) {
        read_quorvex_dialog(options);
    } else {
        read_run_file_options(options);
    }
    if (core::aborted()) return;
    finish_quorvex_options(options);
}

}  // namespace kalv::imputation_bridge
