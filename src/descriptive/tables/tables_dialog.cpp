// Dialog 175 of TABLES: one showing per analysis. The first showing also
// takes the general controls, which later showings show disabled; DONE (or
// OK with no variables, from the second analysis on) ends the list. Each
// answer is logged as the statement a run file would hold.
#include "descriptive/tables/tables.h"

#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/group_definitions.h"
#include "core/options/lists.h"
#include "core/options/statement_log.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::descriptive {
namespace {

using platform::Dialog;
using platform::DialogEvent;

// Asks for the analyses of a run one showing at a time and hands each accepted one on as a
// TablesAnalysisRequest. One Dialog object serves all showings, and TableCount in the shared state
// tells the first from the later ones. On OK, read_fields checks the typed text before the state
// is set or a statement is logged; take_analysis then fills the record and builds the statement
// from the same controls. The general statement must go out before the analysis, since both are
// built in the one shared StatementLogLine. write_analysis_records then raises TableCount for the
// next showing.
constexpr int kTablesDialog = 175;
constexpr std::string_view kHelpTopic = "TABLES";

using namespace core::controls;

// Controls of this dialog alone.
constexpr int kNoDictionaryRadio = 1689;
constexpr int kNewPageBox = 1318;
constexpr int kDoneButton = 1563;
constexpr int kAnalysisCaption = 1267;
constexpr int kStratumField = 1291;
constexpr int kTitleField = 1069;
constexpr int kNtilesField = 1312;
constexpr int kKappaMatrixField = 1321;
constexpr int kExpectedField = 1293;
constexpr int kDeleteMd1Box = 1319;
constexpr int kDeleteMd2Box = 1320;
constexpr int kCombineBox = 1292;
constexpr int kConcatenateBox = 1294;
constexpr int kMatrixOutputBox = 1695;
constexpr int kGoodnessOfFitBox = 1322;

// Shown on the first showing only.
constexpr std::array kGeneralControls = {kRecodeField, kWeightField, kRepvarField, kNoDictionaryRadio,
                                         kDictionaryRadio, kDictionaryLabelsRadio, kNewPageBox,
                                         kFilterButton};

// The boxes of the PRINT= words of an analysis: Row %, Column %, Total %,
// Ranks, Single space (no grid), Unweighted frequencies.
constexpr std::array kPrintBoxes = {1160, 1163, 1164, 1161, 1167, 1168};

// SUPPRESS= words and their boxes: Table, Grid, Row codes, Column codes.
constexpr std::array<std::string_view, 4> kSuppressWords = {"TABLE", "GRID", "ROWC", "COLC"};
// Paired by index with kSuppressWords. take_analysis also picks these boxes by position, 0 and 1
// to turn printing off, 2 and 3 to drop codes, so a new order has to be carried through there too.
constexpr std::array kSuppressBoxes = {1314, 1315, 1316, 1317};

// The statistics' boxes in the order their words are logged.
struct StatisticBox {
    int box;
    std::string_view word;
    TableTest test;
};
// The order of the rows is the order inside STATS: with 1123 and 1300 ticked the log holds
// STATS=(CHI,KS). A new row needs the 16 raised with it; a size set too high leaves rows with box
// 0 and an empty word.
constexpr std::array<StatisticBox, 16> kStatisticBoxes = {{
    {1123, "CHI", TableTest::ChiSquare},
    {1296, "CQ", TableTest::CochranQ},
    {1297, "FISHER", TableTest::FisherExact},
    {1311, "FRIEDMAN", TableTest::Friedman},
    {1298, "GINI", TableTest::Gini},
    {1299, "KAPPA", TableTest::Kappa},
    {1300, "KS", TableTest::KolmogorovSmirnov},
    {1301, "KWF", TableTest::KendallW},
    {1302, "KWH", TableTest::KruskalWallis},
    {1303, "MW", TableTest::MannWhitney},
    {1304, "NOMINAL", TableTest::Nominal},
    {1305, "ORDINAL", TableTest::Ordinal},
    {1306, "SIGN", TableTest::Sign},
    {1307, "SPRM", TableTest::Spearman},
    {1310, "WILCOXON", TableTest::Wilcoxon},
    {kGoodnessOfFitBox, "GCHI", TableTest::GoodnessOfFit},
}};

using core::field_text;

// Every showing starts the analysis blank.
void clear_analysis(Dialog& dialog) {
    // The Dialog is reused, so the marks of the analysis before would otherwise be taken over into
    // the next record.
    for (int box : kPrintBoxes) dialog.set_checked(box, false);
    for (int box : kSuppressBoxes) dialog.set_checked(box, false);
    for (const StatisticBox& statistic : kStatisticBoxes) dialog.set_checked(statistic.box, false);
    // kNewPageBox is a general control and is not cleared here, so the answer of the first showing
    // stays in it.
    for (int box : {kDeleteMd1Box, kDeleteMd2Box, kCombineBox, kConcatenateBox, kMatrixOutputBox})
        dialog.set_checked(box, false);
    for (int text : {kNtilesField, kKappaMatrixField, kVariablesField, kStratumField, kExpectedField,
                     kRepetitionField, kTitleField})
        dialog.set_text(text, "");
    // A tick or a repetition text in the showing before may have disabled these in
    // handle_tables_dialog. With the boxes and the field blank again, none of them excludes
    // another.
    for (int control : {kCombineBox, kConcatenateBox, kRepetitionField}) dialog.enable(control, true);
}

// Cuts trailing blanks before adding, so exactly one blank separates two items however the line
// was padded, and an item on an empty line starts at its first character.
void append_item(std::string& line, std::string_view item) {
    line = std::string(core::trim_right(line));
    if (!line.empty()) line += ' ';
    line += item;
}

// Doubles apostrophes inside the text so that they do not end the quoted string: Driver's age
// becomes 'Driver''s age'.
std::string quoted(std::string_view text) {
    std::string result = "'";
    for (char c : text) {
        result += c;
        if (c == '\'') result += '\'';
    }
    return result + "'";
}

// Joins the words with commas and no blanks, as in SUPPRESS=(GRID,COLC). An empty list would give
// SUPPRESS=(), so the callers test for that first.
std::string word_list(std::string_view keyword, const std::vector<std::string_view>& words) {
    std::string item(keyword);
    item += "=(";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) item += ',';
        item += words[i];
    }
    return item + ")";
}

// The values one OK carries, read before anything is logged.
struct Answers {
    // Weight, recode and repvar are filled on the first showing alone; later they keep these
    // defaults and are not read.
    int weight = 0;
    int recode = 0;
    // The text as typed goes into the REPVAR= item, while repvar_number goes into the state.
    std::string repvar;
    int repvar_number = 0;
    std::string variables;
    std::string strata;
    std::string repetition;
    // Stays empty unless the goodness of fit box is ticked, which is what keeps EP= out of the log
    // for other analyses.
    std::string expected;
    int ntiles = 0;
    int kappa_matrix = 0;
};

// Reads and checks the showing's fields; false when one was refused.
bool read_fields(Dialog& dialog, bool first, Answers& answers, TablesAnalysisRequest& request) {
    // The fields are checked in a fixed order and the first bad one ends the check. One error flag
    // serves all the parsers, so it has to be tested after each call before the next one.
    const TablesState& state = tables_state();
    bool error = false;
    if (first) {
        answers.weight = core::parse_variable_number(field_text(dialog, kWeightField), error);
        if (error) return core::refuse_field(dialog, kWeightField);
        answers.recode = core::parse_variable_number(field_text(dialog, kRecodeField), error);
        if (error) return core::refuse_field(dialog, kRecodeField);
        answers.repvar = field_text(dialog, kRepvarField);
        answers.repvar_number = core::parse_variable_number(answers.repvar, error);
        if (error) return core::refuse_field(dialog, kRepvarField);
    }
    // The matrix number and the ntile count go through the variable number parser, so they are
    // typed in the same form as a variable number. A value of 0 later means not given.
    answers.kappa_matrix = core::parse_variable_number(field_text(dialog, kKappaMatrixField), error);
    if (error) return core::refuse_field(dialog, kKappaMatrixField);
    answers.ntiles = core::parse_variable_number(field_text(dialog, kNtilesField), error);
    if (error) return core::refuse_field(dialog, kNtilesField);

    // The record is filled in two steps: the repetition and the expected percents here, where they
    // can still be refused, and the rest in take_analysis.
    TablesAnalysisRecord& record = request.Record;
    answers.repetition = field_text(dialog, kRepetitionField);
    if (!answers.repetition.empty()) {
        // The parser gets a copy, so answers.repetition keeps the typed text for the log whatever
        // the parser does to its argument.
        std::string text = answers.repetition;
        core::parse_group_definition(request.Group, text, record.RepetitionVariable,
                                     record.RepetitionGroupCount, error);
        if (error) return core::refuse_field(dialog, kRepetitionField);
    }

    // A plain list: ALL, pairs and "/" groups are refused.
    const int capacity = state.VariableCapacity - static_cast<int>(state.VariableList.size()) - 1;
    // Fills the list and tells whether it may be used. An error, a count below 1 or a variable
    // number of 0 refuses it; the 0 matters because the records use stratum 0 for no stratum.
    const auto read_list = [&](const std::string& text, std::vector<int>& list) {
        const int count = core::parse_variable_list(list, text, capacity, error);
        if (error || count < 1) return false;
        // Drops anything beyond the parsed count. A list shorter than the count would be filled up
        // with zeros here and then refused by the next test.
        list.resize(static_cast<std::size_t>(count));
        return std::find(list.begin(), list.end(), 0) == list.end();
    };
    // On the first showing an empty text gets this far too, because the shortcut that ends the
    // list applies from the second analysis on.
    answers.variables = field_text(dialog, kVariablesField);
    if (!read_list(answers.variables, request.ColumnVariables)) return core::refuse_field(dialog, kVariablesField);
    // Strata are optional: a blank field leaves StratumVariables empty, and write_analysis_records
    // then makes one table for each column variable.
    answers.strata = field_text(dialog, kStratumField);
    if (!answers.strata.empty() && !read_list(answers.strata, request.StratumVariables))
        return core::refuse_field(dialog, kStratumField);

    // The expected field is read only with this box ticked; text left in it otherwise is neither
    // checked nor logged.
    if (dialog.checked(kGoodnessOfFitBox)) {
        answers.expected = field_text(dialog, kExpectedField);
        std::vector<int> percents;
        const int count = core::parse_integer_list(percents, answers.expected, kMaxExpectedPercents, error);
        // A negative count would turn into a huge size in the cast, so it is raised to 0 before
        // the resize.
        percents.resize(static_cast<std::size_t>(std::max(count, 0)));
        // Whole percents must add up to exactly 100: 25,25,50 passes, 33,33,33 gives 99 and is
        // refused. The sum runs in long long so that large typed numbers cannot overflow an int.
        if (error || count < 1 || std::accumulate(percents.begin(), percents.end(), 0LL) != 100) {
            core::report_error("Expected frequencies must sum to 100");
            return core::refuse_field(dialog, kExpectedField);
        }
        record.ExpectedPercents = percents;
    }
    return true;
}

// The general statement of the first analysis.
void log_general_statement(const Dialog& dialog, const Answers& answers) {
    // Matched by index with flags. kNoDictionaryRadio has no word of its own; it is the case in
    // which neither DI nor CODE is flagged.
    const std::array<std::string, 3> words = {"DI", "CODE", "SING"};
    const std::array<int, 3> flags = {dialog.checked(kDictionaryRadio) ? 1 : 0,
                                      dialog.checked(kDictionaryLabelsRadio) ? 1 : 0,
                                      dialog.checked(kNewPageBox) ? 1 : 0};
    // A reference to the shared line that log_statement sends off without an argument. It is
    // cleared first so that nothing of an earlier statement stays in front.
    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    core::log_common_options(answers.weight, answers.recode, 0, words, flags, 3);
    if (answers.repvar_number != 0) append_item(line, "REPVAR=" + answers.repvar);
    core::log_statement();
}

// The analysis into the record and its statement into the log.
void take_analysis(const Dialog& dialog, const Answers& answers, TablesAnalysisRecord& record) {
    // Used twice, for the record and for the log. The order of kPrintBoxes, of the six assignments
    // below and of the words ROW to UNWT must agree: index 3 is the ranks in all three.
    std::array<int, 6> print_flags{};
    for (std::size_t i = 0; i < kPrintBoxes.size(); ++i) print_flags[i] = dialog.checked(kPrintBoxes[i]) ? 1 : 0;
    record.RowPercents = print_flags[0] != 0;
    record.ColumnPercents = print_flags[1] != 0;
    record.TotalPercents = print_flags[2] != 0;
    record.PrintRanks = print_flags[3] != 0;
    record.SingleSpace = print_flags[4] != 0;
    record.UnweightedToo = print_flags[5] != 0;
    // Cut before quoting, so doubled apostrophes in the log do not count towards the length. A
    // shorter title is taken whole.
    record.Title = field_text(dialog, kTitleField).substr(0, kTablesTitleLength);
    record.DeleteMissing1 = dialog.checked(kDeleteMd1Box);
    record.DeleteMissing2 = dialog.checked(kDeleteMd2Box);
    // The boxes say what to suppress but these two fields say what to print, hence the negation;
    // the two code fields keep the sense of the box.
    record.PrintTable = !dialog.checked(kSuppressBoxes[0]);
    record.PrintGrid = !dialog.checked(kSuppressBoxes[1]);
    record.SuppressRowCodes = dialog.checked(kSuppressBoxes[2]);
    record.SuppressColumnCodes = dialog.checked(kSuppressBoxes[3]);
    record.ConcatenateTables = dialog.checked(kConcatenateBox);
    // Concatenation wins if both boxes are ticked, so the record and the statement cannot carry
    // COMBINE and CONCAT together.
    record.CombineTables = dialog.checked(kCombineBox) && !record.ConcatenateTables;
    record.KappaMatrixNumber = answers.kappa_matrix;
    record.NtileCount = answers.ntiles;
    record.MatrixOutput = dialog.checked(kMatrixOutputBox);

    std::string& line = core::shared_text().StatementLogLine;
    line.clear();
    const std::array<std::string, 6> words = {"ROW", "COL", "TOT", "RANK", "SING", "UNWT"};
    // Weight and recode are passed as 0 because they belong to the general statement, which has
    // already been logged.
    core::log_common_options(0, 0, 0, words, print_flags, static_cast<int>(words.size()));
    if (!record.Title.empty()) append_item(line, "TITLE=" + quoted(record.Title));
    if (record.DeleteMissing1 && record.DeleteMissing2)
        append_item(line, "DELETE=(MD1,MD2)");
    else if (record.DeleteMissing1)
        append_item(line, "DELETE=MD1");
    else if (record.DeleteMissing2)
        append_item(line, "DELETE=MD2");
    std::vector<std::string_view> statistics;
    // One pass sets the record and collects the words, so the flags and the STATS list cannot
    // differ.
    for (const StatisticBox& statistic : kStatisticBoxes) {
        const bool on = dialog.checked(statistic.box);
        record.set_test(statistic.test, on);
        if (on) statistics.push_back(statistic.word);
    }
    if (!statistics.empty()) append_item(line, word_list("STATS", statistics));
    std::vector<std::string_view> suppressed;
    for (std::size_t i = 0; i < kSuppressBoxes.size(); ++i)
        if (dialog.checked(kSuppressBoxes[i])) suppressed.push_back(kSuppressWords[i]);
    if (!suppressed.empty()) append_item(line, word_list("SUPPRESS", suppressed));
    if (record.CombineTables) append_item(line, "COMBINE");
    if (record.ConcatenateTables) append_item(line, "CONCAT");
    // The numbers decide whether an item is logged, but the text logged is the one typed, already
    // accepted by read_fields.
    if (record.KappaMatrixNumber != 0) append_item(line, "KMATRIX=" + field_text(dialog, kKappaMatrixField));
    if (record.NtileCount != 0) append_item(line, "NTILES=" + field_text(dialog, kNtilesField));
    if (!answers.repetition.empty()) append_item(line, "REPETITION=(" + answers.repetition + ")");
    // Needs no test, since read_fields refuses an analysis without variables.
    append_item(line, "VARS=" + answers.variables);
    if (!answers.strata.empty()) append_item(line, "STRATA=" + answers.strata);
    if (!answers.expected.empty()) append_item(line, "EP=(" + answers.expected + ")");
    if (record.MatrixOutput) append_item(line, "MPUT");
    core::log_statement();
}

// Combine all tables and Concatenate tables exclude each other and a
// repetition statement.
void handle_tables_dialog(Dialog& dialog, int control, DialogEvent event) {
    switch (control) {
        case kCombineBox:
        case kConcatenateBox: {
            // A tick disables the other box and the repetition field; taking it away opens both
            // again.
            const bool on = dialog.checked(control);
            dialog.enable(control == kCombineBox ? kConcatenateBox : kCombineBox, !on);
            dialog.enable(kRepetitionField, !on);
            break;
        }
        case kRepetitionField: {
            // A question mark at the end asks for the variable list. The field is registered with
            // this handler and not with the browser, so the request is passed on from here.
            if (core::trim(dialog.text(kRepetitionField)).ends_with('?'))
                core::browse_dictionary_variables(dialog, control, event);
            // Read again after browsing, which may have changed the field, so the boxes follow the
            // text that is there now.
            const bool blank = core::trim(dialog.text(kRepetitionField)).empty();
            dialog.enable(kCombineBox, blank);
            dialog.enable(kConcatenateBox, blank);
            break;
        }
        default:
            break;
    }
}

// One showing of the dialog for the next analysis.
core::OptionsDialogResult show_tables_dialog(Dialog& dialog, TablesAnalysisRequest& request) {
    TablesState& state = tables_state();
    // TableCount counts tables, not showings: after an analysis of 2 column variables by 3 strata
    // it is 6, and the next caption reads Analysis 7.
    const bool first = state.TableCount == 0;
    if (!first) dialog.set_text(kAnalysisCaption, "Analysis " + core::format_int(state.TableCount + 1, 0));
    for (int control : kGeneralControls) dialog.enable(control, first);
    // DONE opens once a table has been requested, so the list cannot be ended with it while still
    // empty.
    dialog.enable(kDoneButton, !first);
    clear_analysis(dialog);

    bool no_variables = false;
    const core::OptionsDialogResult result = core::show_options_dialog(
        dialog, kHelpTopic, core::OtherExitCodes::Cancel,
        [&](Dialog& box) {
            // No variables after the first analysis ends the list as DONE does.
            if (!first && field_text(box, kVariablesField).empty()) {
                no_variables = true;
                return true;
            }
            // A refused OK may have left the request half filled, so each try starts from a fresh
            // one, and from fresh Answers.
            request = TablesAnalysisRequest{};
            Answers answers;
            if (!read_fields(box, first, answers, request)) return false;
            // The state is set after all fields have passed, so a refusal leaves the general
            // settings as they were.
            if (first) {
                state.RecodeSetNumber = answers.recode;
                state.WeightVariable = answers.weight;
                state.RepetitionVariable = answers.repvar_number;
                state.NewPagePerTable = box.checked(kNewPageBox);
                state.ListingLevel =
                    core::listing_level(box.checked(kDictionaryRadio), box.checked(kDictionaryLabelsRadio));
                log_general_statement(box, answers);
            }
            take_analysis(box, answers, request.Record);
            return true;
        },
        kDoneButton);
    // Turns an OK without variables into Done, so the caller does not hand on a request that was
    // not filled.
    if (result == core::OptionsDialogResult::Ok && no_variables) return core::OptionsDialogResult::Done;
    return result;
}

}  // namespace

// Registers the handlers once for all showings and then loops. Cancel returns at once, before END
// is logged, and leaves the records already written in the state; Done leaves the loop and logs
// END.
void read_tables_options_from_dialog() {
    Dialog dialog(kTablesDialog);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    dialog.on(kRepetitionExamplesButton, core::handle_common_dialog_controls);
    dialog.on(kUsePreviousRepetitionButton, core::handle_common_dialog_controls);
    for (int control : {kWeightField, kRepvarField, kVariablesField, kStratumField})
        dialog.on(control, core::browse_dictionary_variables);
    // The repetition field and the two boxes share a handler because a change in one decides which
    // of the others are open.
    for (int control : {kRepetitionField, kCombineBox, kConcatenateBox}) dialog.on(control, handle_tables_dialog);

    for (;;) {
        TablesAnalysisRequest request;
        const core::OptionsDialogResult result = show_tables_dialog(dialog, request);
        if (result == core::OptionsDialogResult::Cancelled) return;
        if (result == core::OptionsDialogResult::Done) break;
        // Has to run before the next showing: it raises TableCount, which closes the general
        // controls, and extends VariableList, from which read_fields works out the room left.
        write_analysis_records(request);
    }
    // The saved run file ends the analyses as a run file must.
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
}

}  // namespace kalv::descriptive
