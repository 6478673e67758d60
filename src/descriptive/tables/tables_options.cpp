// The options of TABLES from a run file (a general statement, then one
// statement per analysis up to END) or from dialog 175, the analysis and
// group records they become, and the input layout: each variable a 32-bit
// code, the weight a 4-byte real after them.
#include "descriptive/tables/tables.h"

#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/sort/sort.h"
#include "core/text/text_utils.h"
#include "resources/tables_keywords.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::descriptive {
namespace {

// GETDIC: names kept, the label records copied, 32-bit integer output.
constexpr std::string_view kGetdicFlags = "110010I";
// In bytes, for codes and weight alike, which lets open_input work out every position by
// multiplication.
constexpr int kCodeWidth = 4;

// The flag each STAT word sets, in the order of the words.
constexpr std::array<TableTest, resources::kTablesStatWordCount> kStatWordTests = {
    TableTest::ChiSquare,   TableTest::MannWhitney,   TableTest::KruskalWallis,
    TableTest::Nominal,     TableTest::Ordinal,       TableTest::Kappa,
    TableTest::GoodnessOfFit, TableTest::Gini,        TableTest::FisherExact,
    TableTest::Spearman,    TableTest::Wilcoxon,      TableTest::Sign,
    TableTest::CochranQ,    TableTest::KendallW,      TableTest::KolmogorovSmirnov,
    TableTest::Friedman,
};

// ---- the statements of a run file ----

void reset_options(TablesState& state) {
    state.RecodeSetNumber = 0;
    state.WeightVariable = 0;
    state.RepetitionVariable = 0;
    state.NewPagePerTable = false;
    state.ListingLevel = 0;
    state.VariableList.clear();
    state.AnalysisVariableCount = 0;
    state.WeightPosition = 0;
    state.RepetitionVariablePosition = 0;
    state.WeightDecimals = 0;
    // The dialog takes 0 here for its first showing, and read_tables_options takes it for no
    // analysis at all.
    state.TableCount = 0;
    state.CellListCount = 0;
    // Cell lists are numbered from 1; this is the next free number, so CellListCount is one less.
    state.NextAnalysisNumber = 1;
    state.AnalysisRecords.clear();
    state.GroupRecords.clear();
}

// False (AbortFlag set) when the statement was cancelled or missing.
bool read_general_statement(TablesState& state) {
    using namespace resources;
    core::OptionValues values;
    core::parse_option_statement(TablesGeneralKeywordTable, values);
    if (values.Cancelled || values.InputEnded || core::aborted()) {
        core::set_abort_flag();
        return false;
    }
    // The slot holds an index into the integers, not the number itself, hence the two steps.
    const auto integer = [&values](int keyword) { return values.integer_at(values.slot(values.first_slot(keyword))); };
    // Each word of a keyword has its own slot, nonzero when the word was given, so w is the word's
    // place in the keyword table.
    const auto word = [&values](int keyword, int w) { return values.slot(values.first_slot(keyword) + w) != 0; };
    state.RecodeSetNumber = integer(kTablesRecodeKeyword);
    state.WeightVariable = integer(kTablesWeightKeyword);
    state.RepetitionVariable = integer(kTablesRepvarKeyword);
    state.NewPagePerTable = word(kTablesGeneralPrintKeyword, 0);
    state.ListingLevel = core::listing_level(word(kTablesGeneralPrintKeyword, 1), word(kTablesGeneralPrintKeyword, 2));
    return true;
}

// The first slot tells where the variables begin and the next how many there are. A count of 0 or
// less gives an empty vector.
std::vector<int> variables_of(const core::OptionValues& values, int keyword) {
    const int slot = values.first_slot(keyword);
    std::vector<int> variables;
    for (int i = 0; i < values.slot(slot + 1); ++i) variables.push_back(values.variable_at(values.slot(slot) + i));
    return variables;
}

// Builds the same request the dialog builds, so both sources go through write_analysis_records.
// Apart from the values it reads the shared group definition.
TablesAnalysisRequest request_from_statement(const core::OptionValues& values) {
    using namespace resources;
    const auto word = [&values](int keyword, int w) { return values.slot(values.first_slot(keyword) + w) != 0; };
    const auto flag = [&values](int keyword) { return values.slot(values.first_slot(keyword)) != 0; };
    const auto first_integer = [&values](int keyword) {
        return values.integer_at(values.slot(values.first_slot(keyword)));
    };

    TablesAnalysisRequest request;
    request.ColumnVariables = variables_of(values, kTablesVarsKeyword);
    request.StratumVariables = variables_of(values, kTablesStrataKeyword);
    TablesAnalysisRecord& record = request.Record;
    // Tests not named keep the default of the new record. The position of a word picks its flag,
    // so kStatWordTests must follow the order of the keyword table.
    for (std::size_t w = 0; w < kStatWordTests.size(); ++w)
        if (word(kTablesStatKeyword, static_cast<int>(w))) record.set_test(kStatWordTests[w], true);
    record.DeleteMissing1 = word(kTablesDeleteKeyword, 0);
    record.DeleteMissing2 = word(kTablesDeleteKeyword, 1);
    record.RowPercents = word(kTablesPrintKeyword, 0);
    record.ColumnPercents = word(kTablesPrintKeyword, 1);
    record.TotalPercents = word(kTablesPrintKeyword, 2);
    record.PrintRanks = word(kTablesPrintKeyword, 3);
    record.SingleSpace = word(kTablesPrintKeyword, 4);
    record.UnweightedToo = word(kTablesPrintKeyword, 5);
    record.MatrixOutput = flag(kTablesMputKeyword);
    // The two slots are the start and the length of the text.
    const int title_slot = values.first_slot(kTablesTitleKeyword);
    record.Title = std::string(core::trim_right(values.text_at(values.slot(title_slot), values.slot(title_slot + 1))));
    // The words name what to suppress and these fields what to print, so they are negated.
    record.PrintTable = !word(kTablesSuppressKeyword, 0);
    record.PrintGrid = !word(kTablesSuppressKeyword, 1);
    record.SuppressRowCodes = word(kTablesSuppressKeyword, 2);
    record.SuppressColumnCodes = word(kTablesSuppressKeyword, 3);
    record.CombineTables = flag(kTablesCombineKeyword);
    record.NtileCount = first_integer(kTablesNtilesKeyword);
    record.KappaMatrixNumber = first_integer(kTablesKmatrixKeyword);
    const int repetition_slot = values.first_slot(kTablesRepetitionKeyword);
    // Unlike the integers above, the variable and the group count stand in the slots themselves.
    record.RepetitionVariable = values.slot(repetition_slot);
    record.RepetitionGroupCount = values.slot(repetition_slot + 1);
    // Copied into the request because the parser's definition is shared and the request needs its
    // own.
    if (record.RepetitionGroupCount > 0) request.Group = core::group_definition_state().Definition;
    const int expected_slot = values.first_slot(kTablesExpectedKeyword);
    for (int i = 0; i < values.slot(expected_slot + 1); ++i)
        record.ExpectedPercents.push_back(values.integer_at(values.slot(expected_slot) + i));
    // COMBINE and CONCAT may both be set at this point; write_analysis_records lets CONCAT win.
    record.ConcatenateTables = flag(kTablesConcatKeyword);
    return request;
}

void read_analysis_statements(TablesState& state) {
    using namespace resources;
    // A replacement after a refusal is parsed into the slots already laid
    // out, so the values outlive one pass of the loop.
    core::OptionValues values;
    bool asked_again = false;
    for (;;) {
        // Skipped after a refusal, so the replacement meets the layout its values were made for.
        if (!asked_again) core::begin_option_parse(state.VariableCapacity);
        asked_again = false;
        core::parse_option_statement(TablesAnalysisKeywordTable, values);
        if (core::aborted()) return;
        // Drops this one statement and goes on with the next, which starts with a new layout.
        if (values.Cancelled) {
            core::print_line("-***** Analysis skipped");
            continue;
        }
        // The normal end of the list. Whether any analysis was given is checked in
        // read_tables_options.
        if (values.InputEnded) return;
        const int columns = values.slot(values.first_slot(kTablesVarsKeyword) + 1);
        const int strata = values.slot(values.first_slot(kTablesStrataKeyword) + 1);
        // A refused statement reaches no record, so the state stays unchanged until its
        // replacement is accepted.
        if (columns < 1) {
            core::report_option_error("No variables specified");
            asked_again = true;
            continue;
        }
        // A negative count is the sign of ALL, which is refused; 0 just means no strata.
        if (strata < 0) {
            core::report_option_error("VARS=ALL not allowed");
            asked_again = true;
            continue;
        }
        TablesAnalysisRequest request = request_from_statement(values);
        write_analysis_records(request);
    }
}

// The statements come in a fixed order: filter and title, general, analyses. A failure in one step
// ends the reading, as the next would take the wrong statement.
void read_options_from_run_file(TablesState& state) {
    core::begin_option_parse(state.VariableCapacity);
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    if (!read_general_statement(state)) return;
    read_analysis_statements(state);
}

// Appends a variable given by number and returns its position.
int append_variable(TablesState& state, int variable) {
    // Added without looking for a duplicate, so a weight that is also analysed gets a second entry
    // and can be read in its own format.
    state.VariableList.push_back(variable);
    // Positions count from 1, so the new size is the position.
    return static_cast<int>(state.VariableList.size());
}

// GETDIC, then each variable a 32-bit code from byte 1 on and the weight a
// 4-byte real after them; SETDIC.
void open_input(TablesState& state) {
    int count = static_cast<int>(state.VariableList.size());
    core::getdic(state.InputSet, "IN  ", kGetdicFlags, state.ListingLevel, count, state.VariableList,
                 core::kKeepMissingData, state.RecodeSetNumber);
    // Clears the set number, so an aborted run does not leave one in the state.
    if (core::aborted()) {
        state.InputSet = 0;
        return;
    }
    // The weight is the last variable, so all before it are codes, the repetition variable
    // included. With 5 analysis variables, a repetition variable and a weight, codes is 6 and the
    // weight starts at byte 25.
    const int codes = state.WeightPosition != 0 ? state.WeightPosition - 1 : count;
    if (state.WeightPosition != 0) {
        // Read before updic describes the same entry anew.
        state.WeightDecimals = core::unit_set(state.InputSet).variables.entry(state.WeightPosition).input_ndec;
        core::updic(state.InputSet, kCodeWidth * codes + 1, kCodeWidth, state.WeightDecimals, 'F',
                    state.WeightPosition);
    }
    // Code i starts at byte 4(i-1)+1: 1, 5, 9 and so on, up to the weight.
    for (int i = 1; i <= codes; ++i)
        core::updic(state.InputSet, kCodeWidth * (i - 1) + 1, kCodeWidth, 0, 'I', i);
    core::setdic(state.InputSet);
}

}  // namespace

void write_analysis_records(TablesAnalysisRequest& request) {
    TablesState& state = tables_state();
    TablesAnalysisRecord& record = request.Record;
    record.NewPagePerTable = state.NewPagePerTable;
    record.TablesCombined = 1;
    record.RepetitionDefinition = 0;
    // Taken before the counts are cleared below, so the COMBINE branch can still tell that a
    // repetition was asked for.
    const bool repetition = record.RepetitionGroupCount > 0;
    // The number of cell lists a table uses up: 1 as a rule, one per group with a repetition, 0
    // when combined tables share one.
    int step = 1;
    // Concatenated tables form one running print, so options that do not fit are overridden here,
    // for the dialog and the run file alike.
    if (record.ConcatenateTables) {
        record.CombineTables = false;
        record.SingleSpace = true;
        record.PrintTable = true;
        record.UnweightedToo = false;
        record.RepetitionVariable = 0;
        record.RepetitionGroupCount = 0;
    } else if (record.CombineTables) {
        // No strata count as one: 2 columns alone combine 2 tables, 2 columns by 3 strata combine
        // 6.
        const std::size_t strata = std::max<std::size_t>(request.StratumVariables.size(), 1);
        record.TablesCombined = static_cast<int>(request.ColumnVariables.size() * strata);
        if (repetition) core::print_line("0REPETITION not possible with COMBINE; ignored.");
        record.RepetitionVariable = 0;
        record.RepetitionGroupCount = 0;
        step = 0;
    } else if (repetition) {
        request.Group.Variable = record.RepetitionVariable;
        state.GroupRecords.push_back(request.Group);
        // The size after the push is the number of this definition, counted from 1; 0 means none.
        record.RepetitionDefinition = static_cast<int>(state.GroupRecords.size());
        step = record.RepetitionGroupCount;
    }

    std::vector<int> strata = request.StratumVariables;
    // Stratum 0 stands for none and lets the inner loop run once for each column.
    if (strata.empty()) strata.push_back(0);
    // Strata run inside columns. The headings need this order: a concatenated table looks for a
    // change of column, and a combination reads its records one after the other.
    for (int column : request.ColumnVariables) {
        for (int stratum : strata) {
            record.ColumnVariable = column;
            record.StratumVariable = stratum;
            // With the next number 4, a repetition of 3 groups and 2 tables, the records get 4 and
            // 7, the next number is 10 and CellListCount 9.
            record.CellListIndex = state.NextAnalysisNumber;
            state.AnalysisRecords.push_back(record);
            state.NextAnalysisNumber += step;
            ++state.TableCount;
        }
    }
    // Combined tables all got the same number in the loop, so it is moved on once for the whole
    // set.
    if (step == 0) ++state.NextAnalysisNumber;
    state.CellListCount = state.NextAnalysisNumber - 1;

    std::vector<int> used = request.ColumnVariables;
    used.insert(used.end(), request.StratumVariables.begin(), request.StratumVariables.end());
    if (record.RepetitionVariable != 0) used.push_back(record.RepetitionVariable);
    // The list stays sorted, so a variable added by a later analysis can shift earlier ones; the
    // records therefore hold variable numbers and not positions.
    for (int variable : used) core::find_or_insert_sorted_int(state.VariableList, variable, true);
    state.AnalysisVariableCount = static_cast<int>(state.VariableList.size());
}

void read_tables_options() {
    TablesState& state = tables_state();
    reset_options(state);
    state.InputSet = 0;
    // Needed before either reader runs, since both limit their variable lists by it.
    state.VariableCapacity = core::session_settings().MaxVariables;
    if (core::is_dialog_mode())
        read_tables_options_from_dialog();
    else
        read_options_from_run_file(state);
    if (core::aborted()) return;

    if (state.TableCount == 0) {
        core::print_line("0No valid analysis requested");
        core::set_abort_flag();
        return;
    }
    // Added after all analyses are in, because a later sorted insertion would shift the position.
    if (state.RepetitionVariable != 0)
        state.RepetitionVariablePosition = append_variable(state, state.RepetitionVariable);
    // Must come last: open_input takes everything before the weight as codes.
    if (state.WeightVariable != 0) state.WeightPosition = append_variable(state, state.WeightVariable);

    core::print_command_header("CROSS TABULATIONS AND NONPARAMETRIC TESTS");
    // Tables are kept as MPUT matrices; nothing is ever written to MATOUT.
    core::print_run_conditions(state.WeightVariable, state.RecodeSetNumber, {{"MATOUT", false}});
    // Comes after the appends, because the layout is worked out from the finished list.
    open_input(state);
}

}  // namespace kalv::descriptive
