// EXPORT: dialog 198 answered from scripts and a terminal, the three output
// formats on a small data set, the SAS names and the refusals.
#include "core/files/file_assignment.h"
#include "data_command_fixture.h"
#include "datamgmt/export/export.h"
#include "resources/export_controls.h"
#include "support/recode_set_writer.h"

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {
namespace {

using namespace resources::export_data;

// Drives the EXPORT command through its dialog, by script or by typed terminal lines, and compares
// the files and listing it produces. SetUp provides two variables and two records; a test then
// assigns the output files, passes its dialog actions to run_export() and reads the result with
// lines_of(). CSV is the format when no other is pressed, while 1539 selects fixed format and 1200
// a SAS program with its data. The files must be assigned before the run. The CSV field writer,
// the SAS naming and the dialog handler are also called directly.
class ExportTest : public DataCommandTest {
protected:
    ExportTest() : DataCommandTest("EXPORT", run_export_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        // The module data is shared by all runs in the process, so it is reset here to keep one
        // test's choices out of the next.
        export_module_data() = ExportModuleData{};
        // AGE C 4 with 2 decimals, SEX A 2.
        write_dictionary({core::TestVariable(1, 'C', 1, 4, 2, 1500000000, 1600000000, "AGE"),
                          core::TestVariable(2, 'A', 5, 2, 0, 1500000000, 1600000000, "SEX")});
        // Four columns of AGE with two implied decimals, then two of SEX: 3450 is read as 34.50,
        // and the blank after M belongs to the text.
        write_text_data({"3450M ", "1225F "});
    }

    // EXPORT with these dialog actions before OK.
    void run_export(const std::vector<std::string>& actions) {
        // The script names the dialog it expects, then acts, then presses 1 for OK. Actions run in
        // the order given, which matters where one control disables another.
        std::vector<std::string> lines = {"expect 198"};
        lines.insert(lines.end(), actions.begin(), actions.end());
        lines.push_back("press 1");
        script(lines);
        run_entry();
    }
    bool printed_containing(const std::string& text) const {
        const std::vector<std::string> lines = printed();
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    // A text file's lines without their CR LF.
    std::vector<std::string> lines_of(const std::string& name) const {
        std::vector<std::string> lines;
        const std::string text = contents(name);
        std::size_t start = 0;
        // Only text ended by CR LF becomes a line. A last line lacking it is dropped, and a bare
        // LF stays inside its line, so wrong line ends make the comparisons fail.
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
};

TEST_F(ExportTest, CsvFileOfNumbersAndText) {
    core::assign_file("CSV FILE", path("out.csv"));
    run_export({});
    ASSERT_FALSE(core::aborted());
    // The number is written with its two decimals and no padding, while the text keeps its
    // trailing blank inside the quotes.
    EXPECT_EQ(lines_of("out.csv"), (std::vector<std::string>{"34.50,\"M \"", "12.25,\"F \""}));
    EXPECT_TRUE(was_printed(" Creating a CSV file"));
    EXPECT_TRUE(was_printed(" 2 variables and 2 records written"));
    EXPECT_TRUE(printed_containing("*** EXPORT -- EXPORT DATA ***"));
}

TEST_F(ExportTest, CsvNamesRowQuotesAndSeparators) {
    write_dictionary({core::TestVariable(1, 'C', 1, 4, 2, 1500000000, 1600000000, "AGE"),
                      core::TestVariable(2, 'A', 5, 8, 0, 1500000000, 1600000000, "SAY \"IT\"")});
    write_text_data({"3450say \"hi\"", "-125A , B   "});
    core::assign_file("CSV FILE", path("out.csv"));
    // 1553 asks for the names row and 1203 for semicolons. Quote characters are doubled in names
    // as well as in values, and the comma inside the second text is left as it is.
    run_export({"press 1553", "press 1203"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(lines_of("out.csv"), (std::vector<std::string>{"\"AGE\";\"SAY \"\"IT\"\"\"", "34.50;\"say \"\"hi\"\"\"",
                                                             "-1.25;\"A , B   \""}));
}

TEST_F(ExportTest, CsvNumbersKeepTheirIntegerPartAtFifteenDecimals) {
    write_dictionary({core::TestVariable(1, 'F', 1, 8, 15, 1500000000, 1600000000, "X")});
    write_fixed_data({real_bytes(2.5), real_bytes(1.0 / 3.0)}, 8, true);
    core::assign_file("CSV FILE", path("out.csv"));
    run_export({});
    ASSERT_FALSE(core::aborted());
    // Both results are held to 16 characters. 2.5 with 15 decimals would need 17, so a decimal is
    // given up rather than the integer part; one third fits with all 15 because its leading zero
    // is omitted.
    EXPECT_EQ(lines_of("out.csv"), (std::vector<std::string>{"2.50000000000000", ".333333333333333"}));
}

// 1E20 and the double 1E16 have no fixed-point form of 16 characters: they
// are written in exponent form, a number with more digits than fit is
// rounded to those that do, and the listing and standard error say how many.
TEST_F(ExportTest, NumbersTooWideForTheirColumnsAreWrittenInExponentFormAndCounted) {
    write_dictionary({core::TestVariable(1, 'D', 1, 20, 0, 1500000000, 1600000000, "BIG"),
                      core::TestVariable(2, 'A', 21, 2, 0, 1500000000, 1600000000, "SEX")});
    // With no decimals, 1E16 already needs 17 digits. The 17-digit number keeps eleven of them,
    // 1.2345678901E+16 being exactly 16 characters. 3.5 fits and is simply rounded to 4.
    write_text_data({"                1E20M ", "                1E16F ", "   12345678901234567M ",
                     "              -1E300F ", "                 3.5M "});
    core::assign_file("CSV FILE", path("out.csv"));
    testing::internal::CaptureStderr();
    run_export({});
    // The capture is ended before the first ASSERT, since a failure there leaves the test and
    // would otherwise keep standard error captured for the tests that follow.
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(lines_of("out.csv"), (std::vector<std::string>{"1.0E+20,\"M \"", "1.0E+16,\"F \"",
                                                             "1.2345678901E+16,\"M \"", "-1.0E+300,\"F \"",
                                                             "4,\"M \""}));
    // 1E20, 1E16 and -1E300 lose no digits in exponent form and are counted here; the 17-digit
    // number is counted separately as rounded.
    const std::string whole = "3 occurrences of numbers too wide for 16 columns in fixed-point form, written in "
                              "exponent form";
    const std::string rounded = "1 occurrences of numbers too wide for 16 columns in fixed-point form, written in "
                                "exponent form rounded to the digits that fit";
    EXPECT_TRUE(was_printed(" " + whole));
    EXPECT_TRUE(was_printed(" " + rounded));
    EXPECT_NE(said.find("***** EXPORT: " + whole), std::string::npos) << said;
    EXPECT_NE(said.find("***** EXPORT: " + rounded), std::string::npos) << said;

    // The fixed format has the same 16 columns.
    assign_outputs();
    run_export({"press 1539"});
    ASSERT_FALSE(core::aborted());
    // The exponent form is right-justified like any other number: nine blanks and seven characters
    // fill the 16 columns ahead of the text.
    EXPECT_EQ(lines_of("out.dat")[0], "         1.0E+20M ");
    EXPECT_TRUE(was_printed(" " + whole));
}

// Numbers that fit say nothing more.
TEST_F(ExportTest, NumbersThatFitAreNotCounted) {
    core::assign_file("CSV FILE", path("out.csv"));
    run_export({});
    EXPECT_FALSE(printed_containing("occurrences"));
}

TEST_F(ExportTest, CsvFileNameMustEndInCsv) {
    core::assign_file("CSV FILE", path("out.txt"));
    run_export({});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(printed_containing("CSV FILE file must end in .csv or .csv(append)"));
    // The name is refused before anything is opened for writing, so no file appears under it.
    EXPECT_FALSE(exists("out.txt"));
}

TEST_F(ExportTest, FixedFormatListsLocationsAndWritesFieldsBackToBack) {
    assign_outputs();
    run_export({"press 1539"});
    ASSERT_FALSE(core::aborted());
    // Each number is right-justified in 16 columns and the text follows at once in its own width,
    // so SEX is listed at location 17.
    EXPECT_EQ(lines_of("out.dat"), (std::vector<std::string>{"           34.50M ", "           12.25F "}));
    EXPECT_EQ(lines_from(" Output locations", 4),
              (std::vector<std::string>{" Output locations", std::string(31, ' ') + "LOCATION  WIDTH",
                                        " V1     AGE                          1      16",
                                        " V2     SEX                         17       2"}));
    EXPECT_TRUE(was_printed(" Creating a fixed-format file"));
    EXPECT_TRUE(was_printed(" 2 variables and 2 cases written"));
}

TEST_F(ExportTest, NamesRowCheckedUnderCsvStaysForFixedFormat) {
    write_dictionary({core::TestVariable(1, 'C', 1, 4, 2, 1500000000, 1600000000, "NO.CHILDREN"),
                      core::TestVariable(2, 'A', 5, 2, 0, 1500000000, 1600000000, "HEIGHT (CM)")});
    assign_outputs();
    // The order is essential: the names box has to be checked while CSV is still selected, because
    // choosing fixed format disables it. The setting outlives the switch.
    run_export({"press 1553", "press 1539"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> lines = lines_of("out.dat");
    ASSERT_EQ(lines.size(), 3u);
    // The names row has commas but no quotes even in fixed format. NO. turns into NUM, and the
    // blank and both parentheses of HEIGHT (CM) each become an underscore.
    EXPECT_EQ(lines[0], "NUMCHILDREN,HEIGHT__CM_");
}

TEST_F(ExportTest, SasProgramReadsTheFixedData) {
    write_text_data({"3450M ", "1225F "});
    // The data is copied under a new name because the SAS data set is named after the DATAIN file;
    // elsewhere, with DATAIN.dat as input, the program begins DATA DATAIN.
    write_file("SURVEY.DAT", contents("DATAIN.dat"));
    core::assign_file("DATAIN", path("SURVEY.DAT"));
    core::assign_file("DATAOUT", path("SURVEY.TXT"));
    core::assign_file("SASRUN", path("survey.sas"));
    run_export({"press 1200"});
    ASSERT_FALSE(core::aborted());
    // The INPUT columns have to match the data file: AGE in 1-16 with two decimals, SEX in 17-18
    // marked as text by the dollar sign. LRECL is 19, one more than the 18 columns.
    EXPECT_EQ(lines_of("survey.sas"),
              (std::vector<std::string>{"DATA SURVEY;", "INFILE '" + path("SURVEY.TXT") + "' LRECL=   19;", "INPUT",
                                        "      AGE      1-  16 .2", "      SEX $   17-  18", ";",
                                        "FORMAT AGE 16.2 SEX $2.;", " LABEL AGE     ='AGE';", " LABEL SEX     ='SEX';",
                                        "RUN;"}));
    EXPECT_EQ(lines_of("SURVEY.TXT"), (std::vector<std::string>{"           34.50M ", "           12.25F "}));
    EXPECT_TRUE(was_printed(" Creating a SAS DATA step file"));
}

TEST_F(ExportTest, SasLabelsDoubleApostrophesAndFormatLinesContinue) {
    // Twelve variables make the FORMAT statement longer than one 120-character line, which forces
    // it to continue. The first name carries apostrophes for the label check.
    std::vector<core::TestVariable> many;
    for (int i = 1; i <= 12; ++i)
        many.emplace_back(i, 'C', i, 1, 0, 1500000000, 1600000000, i == 1 ? "O'BRIEN'S SCORE" : "LONGNAME" + std::to_string(i));
    write_dictionary(many);
    write_text_data({"123456789012"});
    assign_outputs();
    core::assign_file("SASRUN", path("out.sas"));
    run_export({"press 1200"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> lines = lines_of("out.sas");
    std::vector<std::string> format;
    bool in_format = false;
    for (const std::string& line : lines) {
        // Collects the FORMAT statement from its keyword to the line whose semicolon closes it,
        // continuation lines included.
        if (line.starts_with("FORMAT ")) in_format = true;
        if (in_format) format.push_back(line);
        if (in_format && line.ends_with(";")) break;
    }
    // Guards the checks below: with fewer than two lines there would be no continuation to
    // examine, and back() needs at least one.
    ASSERT_GE(format.size(), 2u);
    for (const std::string& line : format) EXPECT_LE(line.size(), 120u) << line;
    for (std::size_t i = 1; i < format.size(); ++i) EXPECT_NE(format[i][0], ' ') << format[i];
    EXPECT_TRUE(format.back().ends_with("16.;"));
    // The SAS name stops at the first apostrophe, leaving O, while the label keeps the whole text.
    // Each apostrophe is doubled because the label stands between single quotes.
    EXPECT_NE(std::find(lines.begin(), lines.end(), " LABEL O       ='O''BRIEN''S SCORE';"), lines.end());
}

TEST_F(ExportTest, SasNames) {
    // Names end at a blank or apostrophe and at eight characters. A name already taken, compared
    // without regard to case, has its end replaced by the next free number: variable becomes
    // variabl4, since Variable, Variabl2 and Variabl3 exist. A leading digit gets an underscore,
    // and a leading blank gives NONAME.
    EXPECT_EQ(sas_names({"O'BRIEN'S SCORE", "Variable 1", "Variable 2", "Variable 3", "NO.KIDS", "2ND WAVE", " X",
                         "variable", "ABCDEFGHIJ", "abcdefghXY"}),
              (std::vector<std::string>{"O", "Variable", "Variabl2", "Variabl3", "NO_KIDS", "_2ND", "NONAME",
                                        "variabl4", "ABCDEFGH", "abcdefg2"}));
}

// A CSV field: a number loses every blank, wherever it stands (the usual
// right-justified text is moved a word at a time, the rest character by
// character); a text keeps its blanks and doubles its quote characters.
TEST(ExportCsvFieldTest, NumbersLoseEveryBlankAndTextsDoubleTheirQuotes) {
    const auto field = [](std::string_view value, bool text, bool first = true) {
        // The line starts with an x that is removed again, so a field is tested as an addition to
        // existing text, as it is in a real record.
        std::string line = "x";
        append_csv_field(line, first, value, text, '"', ';');
        return line.substr(1);
    };
    EXPECT_EQ(field("         -123.45", false), "-123.45");
    EXPECT_EQ(field("1234567890123456", false), "1234567890123456");
    EXPECT_EQ(field("                ", false), "");
    EXPECT_EQ(field("", false), "");
    EXPECT_EQ(field("  1 2  ", false), "12");
    EXPECT_EQ(field("       7", false, false), ";7");
    EXPECT_EQ(field(" a \"b\" ", true), "\" a \"\"b\"\" \"");
    EXPECT_EQ(field("", true, false), ";\"\"");
    // The fixed seed makes the sequence the same in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int n = 0; n < 20000; ++n) {
        // Lengths from 0 to 20 cover empty fields, fields shorter than a machine word, and fields
        // with a remainder after whole words.
        std::string value(random() % 21, ' ');
        // Mostly blanks then a run of characters to the end, sometimes blanks anywhere.
        const std::size_t start = value.empty() ? 0 : random() % (value.size() + 1);
        for (std::size_t i = start; i < value.size(); ++i) value[i] = "0123456789.-*"[random() % 13];
        if (random() % 4 == 0 && !value.empty()) value[random() % value.size()] = ' ';
        // The expected text is built one character at a time, independently of the faster path
        // being tested.
        std::string expected;
        for (const char c : value)
            if (c != ' ') expected += c;
        ASSERT_EQ(field(value, false), expected) << '"' << value << '"';
    }
}

TEST_F(ExportTest, EmptyVariablesFieldExportsAllAndAListSelects) {
    core::assign_file("CSV FILE", path("out.csv"));
    // V2 alone is exported, so no separator appears. The other CSV tests leave this field empty
    // and get all variables.
    run_export({"set 1129 V2"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(lines_of("out.csv"), (std::vector<std::string>{"\"M \"", "\"F \""}));
    EXPECT_TRUE(was_printed(" 1 variables and 2 records written"));
}

TEST_F(ExportTest, RecodeSetIsAppliedWhileReading) {
    using namespace test_support;
    core::LoadedRecodeSet doubled;
    doubled.variables = {1, -1};
    // One temporary has to be declared because the multiplication leaves its result in temp(1)
    // before the assignment to R1 takes it from there.
    doubled.header.temporary_count = 1;
    const int two = add_constant(doubled, 2.0);
    doubled.instructions = {instruction(core::kRecodeMult, constant(two), var(1), temp(1), 2),
                            instruction(core::kRecodeAssi, none(), temp(1), rvar(2), 3), end_instruction()};
    core::store_recode_set(5, serialise_recode_set(doubled));
    core::assign_file("CSV FILE", path("out.csv"));
    // The number entered in 1217 must match the 5 the set was stored under. R1 is listed beside
    // the input variables and is twice AGE: 34.50 gives 69.00.
    run_export({"set 1217 5", "set 1129 V1,V2,R1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(lines_of("out.csv"), (std::vector<std::string>{"34.50,\"M \",69.00", "12.25,\"F \",24.50"}));
}

TEST_F(ExportTest, RefusedFieldsAreMarkedAndCancelEnds) {
    struct Case {
        std::string input;
        std::string marked;
    };
    // A refused field is redisplayed with a question mark before its content. The quote character
    // may be neither empty nor a comma, which is the separator selected when the dialog opens.
    const Case cases[] = {
        {"1129 V1,X\n\n", "1129 [?V1,X]"},
        {"1184\n-\n\n", "1184 [?"},  // the field entered and cleared
        {"1184 ,\n\n", "1184 [?,]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string shown = run_from_terminal(c.input);
        EXPECT_NE(shown.find(c.marked), std::string::npos) << shown;
        // A refused entry never reaches the export: the dialog is left without being accepted, and
        // the run counts as cancelled.
        EXPECT_TRUE(core::run_status().CancelFlag);
    }
}

TEST_F(ExportTest, OpensWithFixedValuesAndCancelEnds) {
    const std::string shown = run_from_terminal("1539\n1553\n1184 '\n");
    EXPECT_TRUE(core::run_status().CancelFlag);
    // Only the first display is compared, up to its line of instructions, because the typed
    // answers change the same controls in the later ones.
    const std::string opening = shown.substr(0, shown.find("NUMBER acts"));
    for (const char* control : {"1689 (*) No dictionary", "1198 (*) CSV", "1539 ( ) Fixed", "1202 (*) Comma",
                                "1184 [\"]", "1553 [ ] Put names in the first row"})
        EXPECT_NE(opening.find(control), std::string::npos) << control << "\n" << opening;
    EXPECT_EQ(opening.find("(disabled)"), std::string::npos);
}

TEST_F(ExportTest, SasInfileDoublesApostrophesOfThePath) {
    // The apostrophe is put into the output path because the program quotes that path in single
    // quotes; undoubled, it would end the string early.
    assign_outputs("out.dic", "it's.txt");
    core::assign_file("SASRUN", path("out.sas"));
    run_export({"press 1200"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> lines = lines_of("out.sas");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "DATA DATAIN;");
    EXPECT_NE(lines[1].find("/it''s.txt' LRECL="), std::string::npos) << lines[1];
}

TEST(ExportDialogTest, FixedAndSasDisableTheCsvControls) {
    platform::Dialog dialog(kExportDialog);
    const int csv[] = {resources::export_data::kCommaRadio, resources::export_data::kSemicolonRadio,
                       resources::export_data::kTabRadio, resources::export_data::kQuoteField,
                       resources::export_data::kNamesRowBox};
    // The handler is called directly with the event, so enabling and disabling are checked without
    // running an export. Returning to CSV must bring back all five controls, not just stop
    // disabling them.
    handle_export_dialog(dialog, kFixedRadio, platform::DialogEvent::Changed);
    for (int control : csv) EXPECT_FALSE(dialog.enabled(control)) << control;
    handle_export_dialog(dialog, kCsvRadio, platform::DialogEvent::Changed);
    for (int control : csv) EXPECT_TRUE(dialog.enabled(control)) << control;
}

}  // namespace
}  // namespace kalv::datamgmt
