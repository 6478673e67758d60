/*
 * Runs the variable browser through scripted dialogs: a test types "?" or "*" into a field, the
 * script answers the list dialog 178, and the text left in the field is checked. Dictionary fields
 * go through browse, where the handler fires while the command dialog is shown; matrix fields call
 * their handler directly on a dialog that is never shown. The handlers also depend on session
 * state, such as the current command name and the stored filter text, so a test sets that before
 * it browses. A script must be in place before the dialog or handler that consumes it starts.
 */
#include "core/dialogs/variable_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dictionary/dictionary_records.h"
#include "core/matrix/matrix_files.h"
#include "core/options/group_definitions.h"
#include "file_test_fixture.h"
#include "resources/aggregation_merge_controls.h"
#include "resources/common_controls.h"
#include "resources/compare_controls.h"
#include "resources/dialog_definition.h"

namespace kalv::core {
namespace {

using Items = std::vector<std::string>;
using namespace resources::common;
using namespace resources::compare;

// One edit field for each case the dictionary browser treats differently, plus the buttons 1 and 2
// that the scripts press. A field used with browse must be listed here.
constexpr resources::ControlDefinition kBrowserControls[] = {
    {kVariablesField, resources::ControlKind::Edit, "", ""},
    {resources::merge::kFileTwoField, resources::ControlKind::Edit, "", ""},
    {kFilterField, resources::ControlKind::Edit, "", ""},
    {kRepetitionField, resources::ControlKind::Edit, "", ""},
    {resources::common::kWeightField, resources::ControlKind::Edit, "", ""},
    {1, resources::ControlKind::Button, "OK", ""},
    {2, resources::ControlKind::Button, "Cancel", ""},
};
// The tests open this dialog by its number, so 9102 here and in the Dialog constructors must stay
// the same.
constexpr resources::DialogDefinition kBrowserDialog = {9102, "Variables", kBrowserControls};

constexpr resources::ControlDefinition kMatrixTestControls[] = {
    {kMatrixNumberField, resources::ControlKind::Edit, "", ""},
    {kVariablesField, resources::ControlKind::Edit, "", ""},
    {kProblemRowsField, resources::ControlKind::Edit, "", ""},
    {1, resources::ControlKind::Button, "OK", ""},
};
constexpr resources::DialogDefinition kMatrixTestDialog = {9103, "Matrix variables",
                                                           kMatrixTestControls};

// The number doubles as location and reference, and each variable is one column wide. Only number,
// type and name matter to the browser's list.
DictionaryVariable variable(int number, char type, const std::string& name) {
    DictionaryVariable v;
    v.number = number;
    v.loc = number;
    v.width = 1;
    v.type = type;
    v.ref = number;
    v.md1 = 1500000000;
    v.md2 = 1600000000;
    v.id = "TST";
    v.name = name;
    return v;
}

// A variable record of the old layout: number in columns 2-5, column 6 blank,
// the name in 7-30 and the type digit (1 text) in column 41.
std::string old_record(int number, char type_digit, const std::string& name) {
    std::string record(80, ' ');
    record[0] = 'T';
    const std::string digits = std::to_string(number);
    // Right-aligned to end in column 5: 12 has two digits and starts at index 3, which is columns
    // 4-5. Four digits is the most that fits, as a fifth would overwrite the "T".
    record.replace(5 - digits.size(), digits.size(), digits);
    record.replace(6, name.size(), name);
    record[40] = type_digit;
    return record;
}

class VariableBrowserTest : public FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        platform::register_dialog_for_testing(kBrowserDialog);
        platform::register_dialog_for_testing(kMatrixTestDialog);
        session_state().StatementSourceUnit = kCommandScreenSource;
        // An ordinary command with one input dictionary; the merge test replaces the name before
        // it browses.
        session_state().CurrentCommandName = "USTATS";
        // List positions count from 0 in this order, so 0 is V5, 1 is V7 and 2 is V9 in the
        // selections below.
        write_dictionary("DICTIN", {format_dictionary_variable_record(variable(5, 'I', "Age")),
                                    format_dictionary_variable_record(variable(7, 'F', "Income")),
                                    format_dictionary_variable_record(variable(9, 'A', "Town"))});
    }

    void write_dictionary(const std::string& unit, const std::vector<std::string>& records) {
        std::string text = format_dictionary_header_record(0) + "\r\n";
        for (const std::string& record : records) text += record + "\r\n";
        write_file(unit + ".dic", text);
        ASSERT_EQ(assign_file(unit, path(unit + ".dic")), AssignStatus::Done);
    }

    // Types `typed` into the field, answers dialog 178 with `browser` and
    // returns what the field then holds.
    std::string browse(int field, const std::string& typed, const std::vector<std::string>& browser) {
        platform::Dialog dialog(9102);
        dialog.on(field, browse_dictionary_variables);
        std::vector<std::string> lines = {"set " + std::to_string(field) + " " + typed};
        lines.insert(lines.end(), browser.begin(), browser.end());
        // The browser's answers come between the typing and this line, because the handler runs as
        // soon as the field is set. The last press therefore closes the command dialog itself.
        lines.push_back("press 1");
        script(lines);
        EXPECT_EQ(dialog.show(), platform::kOk);
        return dialog.text(field);
    }
};

TEST_F(VariableBrowserTest, ChosenVariablesAreAppended) {
    struct Case {
        int field;
        std::string typed;
        std::string selected;  // item positions; empty: Cancel
        std::string expected;
    };
    // In the first row the "?" and the blank before it go, then positions 1 and 2 are added with
    // commas: "1-3,V7,V9". On Cancel only the "?" goes, so that blank stays.
    const Case cases[] = {
        {kVariablesField, "1-3 ?", "1 2", "1-3,V7,V9"},
        {kVariablesField, "?", "1", "V7"},
        {kVariablesField, "5 ?", "1", "5,V7"},                // a comma whenever the field is not blank
        {kVariablesField, "1-3 ?", "", "1-3 "},               // Cancel: the "?" goes all the same
        {kFilterField, "?", "1 2", "V7"},                     // the filter takes the first only
        {resources::common::kWeightField, "?", "2 0", "V5"},  // so does the weight, in list order
        {kVariablesField, "V1", "", "V1"},                    // no "?": no browser
    };
    for (const Case& c : cases) {
        std::vector<std::string> answers;
        // Only a text ending in "?" opens the list. The other texts get no answers at all, so the
        // script holds just the typing and the final press.
        if (c.typed.ends_with('?')) {
            answers = {"expect 178"};
            answers.push_back(c.selected.empty() ? "press 2" : "select 1544 " + c.selected);
            if (!c.selected.empty()) answers.push_back("press 1");
        }
        EXPECT_EQ(browse(c.field, c.typed, answers), c.expected) << c.field << " " << c.typed;
        EXPECT_FALSE(aborted());
    }
}

TEST_F(VariableBrowserTest, ItemsOfBothLayouts) {
    EXPECT_EQ(dictionary_variable_items("DICTIN"),
              (Items{"    V5  Age                     ", "    V7  Income                  ",
                     "    V9  Town                     (alphabetic)"}));
    // The same unit now holds records of the old layout, where the type digit 1 brings the mark
    // and 2 does not.
    write_dictionary("DICTIN", {old_record(3, '2', "Weight"), old_record(12, '1', "Name")});
    EXPECT_EQ(dictionary_variable_items("DICTIN"),
              (Items{"    V3  Weight                  ", "   V12  Name                     (alphabetic)"}));
}

TEST_F(VariableBrowserTest, MergeBrowsesTheSecondDictionaryForField1130) {
    session_state().CurrentCommandName = "MERGE";
    write_dictionary("DICTIN1", {format_dictionary_variable_record(variable(1, 'I', "First"))});
    write_dictionary("DICTIN2", {format_dictionary_variable_record(variable(2, 'I', "Second"))});
    // Both calls choose position 0, so the result shows which dictionary was read. DICTIN from
    // SetUp would have given V5.
    EXPECT_EQ(browse(resources::merge::kFileTwoField, "?", {"expect 178", "select 1544 0", "press 1"}), "V2");
    EXPECT_EQ(browse(kVariablesField, "?", {"expect 178", "select 1544 0", "press 1"}), "V1");
}

TEST_F(VariableBrowserTest, StarRecallsThePreviousFilterOrRepetition) {
    shared_text().FilterText = "INCLUDE V3=1";
    group_definition_state().RepetitionStatementText = "V2=1/2";
    // No browser answers are scripted, since "*" fills the field without a dialog. The variables
    // field has nothing to recall and keeps its "*".
    EXPECT_EQ(browse(kFilterField, "*", {}), "INCLUDE V3=1");
    EXPECT_EQ(browse(kRepetitionField, "*", {}), "V2=1/2");
    EXPECT_EQ(browse(kVariablesField, "*", {}), "*");
}

TEST_F(VariableBrowserTest, FileWithoutVariablesIsNoDictionary) {
    // Only the header record is left. The list dialog still opens and has to be cancelled, and the
    // message goes to the print file.
    write_dictionary("DICTIN", {});
    EXPECT_EQ(browse(kVariablesField, "?", {"expect 178", "press 2"}), "");
    bool found = false;
    for (const std::string& line : printed())
        found = found || line.find("***** File is not a dictionary") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(VariableBrowserTest, UnassignedDictionaryEndsTheCommandDialog) {
    clear_file_assignments();
    platform::Dialog dialog(9102);
    dialog.on(kVariablesField, browse_dictionary_variables);
    // Asked for the dictionary's name, the user cancels.
    script({"set 1129 ?", "press 2"});
    // The script's only press answered the file name dialog. Nothing presses a button in the
    // command dialog, so its Cancel result comes from the handler's failure.
    EXPECT_EQ(dialog.show(), platform::kCancel);
    EXPECT_TRUE(aborted());
}

TEST_F(VariableBrowserTest, MatrixColumnsOrRows) {
    // Matrix 5 has V1 and V12 as both rows and columns, with the values given as a lower triangle:
    // one in the first row, two in the second.
    write_file("corr.mat", "MATRIX,5\r\nCASES,120\r\nNAMES,V1 AGE,V12 INCOME\r\n"
                           "V1 AGE, 1.0000000\r\nV12 INCOME, 0.31250000, 1.0000000\r\n");
    ASSERT_EQ(assign_file("MATIN", path("corr.mat")), AssignStatus::Done);
    platform::Dialog dialog(9103);
    // Names the matrix to be listed and must match the number in the file.
    dialog.set_text(kMatrixNumberField, "5");
    // Blanks outside quotes go before the number is appended.
    dialog.set_text(kVariablesField, "V1 , V3 ?");
    script({"expect 178", "select 1544 1", "press 1"});
    browse_matrix_variables(dialog, kVariablesField);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(dialog.text(kVariablesField), "V1,V3,V12");
    // The row field lists the rows.
    dialog.set_text(kProblemRowsField, "?");
    script({"expect 178", "select 1544 0 1", "press 1"});
    browse_matrix_variables(dialog, kProblemRowsField);
    EXPECT_EQ(dialog.text(kProblemRowsField), "V1,V12");
}

// A configuration of two rows by two columns stored for the session as matrix `number`.
void store_configuration(int number, std::vector<int> rows, std::vector<int> columns) {
    // Both counts are fixed at 2, so the callers must pass exactly two row numbers and two column
    // numbers.
    MatrixContents matrix;
    matrix.row_count = 2;
    matrix.column_count = 2;
    matrix.row_numbers = std::move(rows);
    matrix.column_numbers = std::move(columns);
    matrix.row_names = {"A", "B"};
    matrix.column_names = {"X", "Y"};
    matrix.values = {1, 2, 3, 4};
    matrix.title = "Configuration " + std::to_string(number);
    write_matrix("MATOUT", number, "000", matrix);
}

TEST_F(VariableBrowserTest, CompareTargetFieldsBrowseTheTargetMatrix) {
    // All eight variable numbers differ, so a list taken from the wrong matrix, or from columns
    // instead of rows, cannot give the expected text.
    store_configuration(1, {1, 2}, {11, 12});
    store_configuration(2, {3, 4}, {13, 14});
    ASSERT_FALSE(aborted());
    platform::Dialog dialog(kCompareDialog);  // problem matrix 1, target matrix 2
    // The expected lists below rest on these initial texts of the real dialog, so the test stops
    // here if they change.
    ASSERT_EQ(dialog.text(kMatrixNumberField), "1");
    ASSERT_EQ(dialog.text(kTargetMatrixField), "2");
    struct Case {
        int field;
        std::string expected;
    };
    const Case cases[] = {{kProblemRowsField, "V1,V2"},
                          {kProblemColumnsField, "V11,V12"},
                          {kTargetRowsField, "V3,V4"},
                          {kTargetColumnsField, "V13,V14"}};
    for (const Case& c : cases) {
        // The assertions in the loop do not name the field, so the trace adds its number to a
        // failure.
        SCOPED_TRACE(c.field);
        dialog.set_text(c.field, "?");
        script({"expect 178", "select 1544 0 1", "press 1"});
        browse_matrix_variables(dialog, c.field);
        ASSERT_FALSE(aborted());
        EXPECT_EQ(dialog.text(c.field), c.expected);
    }
}

}  // namespace
}  // namespace kalv::core
