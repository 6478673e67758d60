// FIXDICT and FIXDATA from the Command Screen: the correction file written,
// the (fake) spreadsheet program run on it, the corrected file read back.
#include "data_command_fixture.h"
#include "spreadsheet_program_fixture.h"

#include "core/cases/case_access.h"
#include "core/text/text_utils.h"
#include "core/files/file_assignment.h"
#include "datamgmt/spreadsheet/spreadsheet_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kalv::datamgmt {
namespace {

namespace fs = std::filesystem;

// The quotes belong to the value because the row stands in the file as one quoted CSV field. A
// test below strips them with substr to imitate a file saved again without quotes.
const std::string kInstruction = "\"Make corrections, save, and exit Excel to return to Kalvenstat FIXDATA.\"";
// Each record is exactly 13 bytes with no line end: AGE in columns 1-2, SEX in column 3, blanks in
// 4-9, NAME in 10-13. The third case has a SEX of 3, which has no label, and a name ending in two
// blanks, which must survive the round trip.
const std::vector<std::string> kSurveyData = {"341      ANNA", "452      BO B", "563      ab  "};
// One cell a variable after the row's name: empty for V1, the pairs for V2, empty for V5. The
// comma between the two pairs is why that cell must be quoted.
const std::string kSexLabels = "LABELS,,\"1=Male,2=Female\",";

// The last line gets its CR LF too, so comparing a whole file with this text also checks how the
// file ends.
std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Both commands go through run_fixdict_fixdata_command, and run_command puts the name of the one
// wanted into the session state before each run. A test sets up the survey files, chooses what the
// fake program does to the correction file, runs a command with scripted answers, then compares
// given.csv (what the command wrote) with the FIXED files (what it read back).
class FixdataTest : public DataCommandTest {
protected:
    FixdataTest() : DataCommandTest("FIXDICT", run_fixdict_fixdata_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        // Set after the base class's SetUp, so that nothing done there can override it. With this
        // off, an output left by an earlier run can raise a question that takes an answer from the
        // script, so tests that run a command repeatedly remove FIXED.DIC or turn the setting on.
        core::session_settings().OverwriteFiles = false;  // the questions are asked
        start_interactive_session();
        write_survey(kSurveyData);
    }

    // SURVEY.DIC (data records of 13 bytes): V1 AGE, V2 SEX (labelled), V5 NAME.
    void write_survey(const std::vector<std::string>& records) {
        const std::vector<core::DictionaryLabel> sexes = {{1, "Male"}, {2, "Female"}};
        // The codes 1500000000 and 1600000000 appear as empty MD1 and MD2 cells in the correction
        // file, while AGE's 99 is written out. The record length in the header must agree with
        // kSurveyData, whose records have no separators.
        write_file("SURVEY.DIC", crlf({core::format_dictionary_header_record(13),
                                       variable_record({1, 'C', 1, 2, 0, 99, 1600000000, "AGE"}),
                                       variable_record({2, 'C', 3, 1, 0, 1500000000, 1600000000, "SEX"}),
                                       core::format_dictionary_label_record(2, 0, sexes, 10),
                                       variable_record({5, 'A', 10, 4, 0, 1500000000, 1600000000, "NAME"})}));
        std::string bytes;
        // Joined without line ends: the reader can find the second case only by counting 13 bytes
        // from the start of the first.
        for (const std::string& record : records) bytes += record;
        write_file("SURVEY.DAT", bytes);
        // ASSERT_EQ returns from the enclosing function, which must be void. A failure here leaves
        // write_survey but does not stop the test that called it.
        ASSERT_EQ(core::assign_file("DICTIN", path("SURVEY.DIC")), core::AssignStatus::Done);
        ASSERT_EQ(core::assign_file("DATAIN", path("SURVEY.DAT")), core::AssignStatus::Done);
        ASSERT_EQ(core::assign_file("DICTOUT", path("FIXED.DIC")), core::AssignStatus::Done);
        ASSERT_EQ(core::assign_file("DATAOUT", path("FIXED.DAT")), core::AssignStatus::Done);
    }

    // The fake program keeps the file as it received it in given.csv, then edits it.
    void user_edits(const std::string& edit = ":") { calc_.install("cp \"$FILE\" '" + path("given.csv") + "'\n" + edit); }

    // The name and the answers must both be in place before run_entry. Answers are used in order,
    // so a list that is too short leaves a later question unanswered.
    void run_command(const std::string& command, const std::vector<std::string>& answers) {
        core::session_state().CurrentCommandName = command;
        script(answers);
        run_entry();
    }

    // The values of the current DICTIN and DATAIN, each case's fields in order.
    std::vector<std::vector<double>> numbers(const std::vector<int>& variables) {
        std::vector<int> list = variables;
        const int set = take(list, static_cast<int>(list.size()), "110010F", core::kKeepMissingData);
        std::vector<std::vector<double>> cases;
        // A selection that fails gives no cases, so the caller's comparison fails on an empty list
        // and no data pass is begun.
        if (set == 0) return cases;
        core::setdic(set);
        const std::vector<int> locs = core::output_locs(set, static_cast<int>(list.size()));
        // read_next_case returns true when there are no more cases, hence the negation. The
        // locations fetched above stay the same for the whole pass, and only the values behind
        // them change with each case.
        while (!core::read_next_case(set)) {
            cases.emplace_back();
            for (int loc : locs) cases.back().push_back(core::value_at(loc));
        }
        core::end_data_pass(set, 3);
        return cases;
    }

    // Finds the text anywhere within a line, so a title can be checked without knowing how it is
    // placed on the page.
    bool printed_containing(const std::string& text) const {
        const std::vector<std::string> lines = printed();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    FakeSpreadsheetProgram calc_;
};

TEST_F(FixdataTest, NotFromARunFile) {
    user_edits();
    for (const char* command : {"FIXDICT", "FIXDATA"}) {
        SCOPED_TRACE(command);
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        // The empty script matters: the refusal has to come before any question is asked.
        run_command(command, {});
        EXPECT_TRUE(core::aborted());
        EXPECT_TRUE(error_printed("Using a RUNFILE not possible with FIXDATA."));
    }
    EXPECT_FALSE(exists("SURVEY.CSV"));
    // The fake program records the arguments of its runs, so an empty list after both commands
    // shows that neither one started it.
    EXPECT_TRUE(calc_.arguments().empty());
}

// The fake program first copies the file to given.csv and then renames AGE. given.csv therefore
// still has the old name, while FIXED.DIC must have the new one.
TEST_F(FixdataTest, FixdictCorrectsTheDictionaryOnly) {
    // The pattern includes the CSV quotes, so it matches the whole NAME cell and no other text
    // that happens to contain AGE.
    user_edits("sed -i 's/\"AGE\"/\"AGE YEARS\"/' \"$FILE\"");
    // Read before the command, because a successful run makes FIXED.DIC the current DICTIN.
    const std::vector<std::vector<double>> before = numbers({1});
    run_command("FIXDICT", {"answer yes"});
    ASSERT_FALSE(core::aborted());
    // FIXDICT's correction file is named after the input, SURVEY.CSV; FIXDATA's, in the next test,
    // after the output, FIXED.CSV.
    EXPECT_EQ(calc_.arguments(), std::vector<std::string>{path("SURVEY.CSV")});
    // FIXDICT keeps the original types and widths and adds a LOC row, because the dictionary read
    // back must still describe the untouched data file. There are no DATA lines.
    EXPECT_EQ(contents("given.csv"), crlf({kInstruction, "VARIABLE NUMBER,V1,V2,V5", "NAME,\"AGE\",\"SEX\",\"NAME\"",
                                           "TYPE,C,C,A", "MD1,99,,", "MD2,,,", "NDEC,0,0,0", "WIDTH,2,1,4",
                                           "LOC,1,3,10", kSexLabels}));
    EXPECT_EQ(lines_from(" Waiting for Excel to finish...", 2),
              (std::vector<std::string>{" Waiting for Excel to finish...",
                                        " (If Excel fails to start you may already have it open and need to close it.)"}));
    EXPECT_TRUE(printed_containing("*** FIXDICT -- DICTIONARY CORRECTIONS ***"));

    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("FIXED.DIC"));
    const std::vector<std::string> records = this->records("FIXED.DIC");
    ASSERT_EQ(records.size(), 5u);
    // Still 13, the record length of SURVEY.DAT, although NAME ends there and columns 4-9 belong
    // to no variable.
    EXPECT_EQ(records[0], core::format_dictionary_header_record(13));
    // The empty MD2 cell comes back as 1500000000, not as the 1600000000 of the input dictionary,
    // so the expected record differs from the original in more than the name.
    const core::DictionaryVariable age{1, 1, 2, 0, 'C', 0, 99, 1500000000, "CSV", "AGE YEARS"};
    EXPECT_EQ(records[1], core::format_dictionary_variable_record(age));
    // The five records are the header, AGE, SEX, SEX's labels and NAME: a label record follows its
    // own variable, which puts it at index 3.
    EXPECT_EQ(records[3], core::format_dictionary_label_record(2, 0, std::vector<core::DictionaryLabel>{{1, "Male"}, {2, "Female"}}, 10));
    const std::vector<core::DictionaryVariable> variables = this->variables("FIXED.DIC");
    ASSERT_EQ(variables.size(), 3u);
    EXPECT_EQ(variables[1].loc, 3);
    EXPECT_EQ(variables[2].type, 'A');
    EXPECT_EQ(variables[2].loc, 10);
    EXPECT_EQ(variables[2].width, 4);
    EXPECT_EQ(core::trim(variables[2].name), "NAME");

    EXPECT_EQ(contents("SURVEY.DAT"), kSurveyData[0] + kSurveyData[1] + kSurveyData[2]);
    // DATAOUT was assigned in SetUp, but FIXDICT must not create the file.
    EXPECT_FALSE(exists("FIXED.DAT"));
    // This pass reads the old data through the new dictionary; equal values show that the
    // locations and widths are still right.
    EXPECT_EQ(numbers({1}), before);
    EXPECT_EQ(before, (std::vector<std::vector<double>>{{34}, {45}, {56}}));
}

TEST_F(FixdataTest, FixdataRewritesDictionaryAndData) {
    user_edits();
    run_command("FIXDATA", {"answer yes"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(calc_.arguments(), std::vector<std::string>{path("FIXED.CSV")});
    EXPECT_TRUE(printed_containing("*** FIXDATA -- DATA CORRECTIONS ***"));
    // Unlike FIXDICT, numeric variables become type N with width 16, there is no LOC row, and the
    // cases follow as DATA lines. SEX 3 is written as it stands although it has no label, and the
    // blanks at the end of "ab  " are kept inside the quotes.
    EXPECT_EQ(contents("given.csv"),
              crlf({kInstruction, "VARIABLE NUMBER,V1,V2,V5", "NAME,\"AGE\",\"SEX\",\"NAME\"", "TYPE,N,N,A",
                    "MD1,99,,", "MD2,,,", "NDEC,0,0,0", "WIDTH,16,16,4", kSexLabels, "DATA,34,1,\"ANNA\"",
                    "DATA,45,2,\"BO B\"", "DATA,56,3,\"ab  \""}));

    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("FIXED.DIC"));
    // Both inputs move on to the new files here, while FIXDICT moves only the dictionary.
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("FIXED.DAT"));
    const std::vector<std::string> dictionary = records("FIXED.DIC");
    ASSERT_FALSE(dictionary.empty());
    EXPECT_EQ(dictionary[0], core::format_dictionary_header_record(0));  // the data describe themselves
    std::vector<std::tuple<char, int, int>> layout;
    for (const core::DictionaryVariable& v : variables("FIXED.DIC")) layout.emplace_back(v.type, v.loc, v.width);
    // The numbers become 8-byte reals at 1 and 9, and NAME follows at 17 with its 4 characters: 8
    // + 8 + 4 = 20 bytes a record, the size checked below.
    EXPECT_EQ(layout, (std::vector<std::tuple<char, int, int>>{{'F', 1, 8}, {'F', 9, 8}, {'A', 17, 4}}));
    const std::vector<std::string> cases = records("FIXED.DAT");
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(cases[2].size(), 20u);
    EXPECT_EQ(real_at(cases[2], 1), 56.0);
    EXPECT_EQ(real_at(cases[2], 9), 3.0);
    // real_at counts columns from 1 but substr counts from 0, so column 17 is offset 16.
    EXPECT_EQ(cases[1].substr(16), "BO B");
    EXPECT_EQ(cases[2].substr(16), "ab  ");
}

TEST_F(FixdataTest, FixdataValuesThatNeedCare) {
    // A quote and a comma in a text value; a number field that does not read.
    write_survey({"x41      A\"B,", "452      BO B"});
    user_edits();
    run_command("FIXDATA", {"answer ok", "answer yes"});  // the reader's box on the invalid field first
    ASSERT_FALSE(core::aborted());
    const std::string given = contents("given.csv");
    // The unreadable field goes into the file as its own text, x4, where the user can see it. The
    // quote in the name is doubled and the comma is protected by the enclosing quotes.
    EXPECT_NE(given.find("\r\nDATA,x4,1,\"A\"\"B,\"\r\n"), std::string::npos) << given;
    EXPECT_TRUE(was_printed(" 1 missing or bad data found; set to MD1 code."));
    const std::vector<std::string> cases = records("FIXED.DAT");
    ASSERT_EQ(cases.size(), 2u);
    // The fake program left x4 uncorrected, so it is on reading the file back that the value
    // becomes AGE's MD1 code, 99.
    EXPECT_EQ(real_at(cases[0], 1), 99.0);  // its MD1 code
    EXPECT_EQ(cases[0].substr(16), "A\"B,");

    // Fifteen decimals in 16 columns: fewer decimals, not asterisks.
    const core::DictionaryVariable share{1, 1, 8, 15, 'F', 0, 1500000000, 1600000000, "TST", "SHARE"};
    // With 15 decimals 2.5 needs 17 characters (one digit, the point, fifteen decimals). Fourteen
    // decimals make exactly 16, which is the text expected below.
    write_file("SURVEY.DIC", crlf({core::format_dictionary_header_record(8), core::format_dictionary_variable_record(share)}));
    write_file("SURVEY.DAT", real_bytes(2.5));
    // Assigned again because the first run left DICTIN and DATAIN pointing at the FIXED files.
    ASSERT_EQ(core::assign_file("DICTIN", path("SURVEY.DIC")), core::AssignStatus::Done);
    ASSERT_EQ(core::assign_file("DATAIN", path("SURVEY.DAT")), core::AssignStatus::Done);
    ASSERT_EQ(core::assign_file("DICTOUT", path("FIXED.DIC")), core::AssignStatus::Done);
    ASSERT_EQ(core::assign_file("DATAOUT", path("FIXED.DAT")), core::AssignStatus::Done);
    // FIXED.DIC and FIXED.DAT exist from the first run. Without this, questions about replacing
    // them could use up the single answer meant for the Excel question.
    core::session_settings().OverwriteFiles = true;
    run_command("FIXDATA", {"answer yes"});
    ASSERT_FALSE(core::aborted());
    EXPECT_NE(contents("given.csv").find("\r\nDATA,2.50000000000000\r\n"), std::string::npos) << contents("given.csv");
    EXPECT_EQ(real_at(records("FIXED.DAT")[0], 1), 2.5);
}

TEST_F(FixdataTest, TheExcelOptionQuestion) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        bool converted;
    };
    // Yes to the first question means the spreadsheet program is closed. After a No a second
    // question offers to cancel: Yes ends the run, No brings back the first question. So No, No,
    // Yes converts, and a script that runs out of answers ends the run like a cancel.
    const Case cases[] = {
        {"closed", {"answer yes"}, true},
        {"not closed, then cancelled", {"answer no", "answer yes"}, false},
        {"not closed, not cancelled: asked again", {"answer no", "answer no", "answer yes"}, true},
        {"no answer after the first No", {"answer no"}, false},
        {"no answer at all", {}, false},
    };
    user_edits();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_survey(kSurveyData);  // a run hands its output on as DICTIN
        // Removed so that finding it below says something about this case, and so that no question
        // about replacing it takes one of the answers. SURVEY.CSV may stay: as an earlier
        // correction file it is replaced without a question.
        fs::remove(path("FIXED.DIC"));
        // The recorded arguments pile up over the cases, so the growth is compared and not the
        // total.
        const std::size_t runs = calc_.arguments().size();
        run_command("FIXDICT", c.answers);
        EXPECT_EQ(core::aborted(), !c.converted);
        EXPECT_EQ(calc_.arguments().size(), runs + (c.converted ? 1 : 0));
        EXPECT_EQ(exists("FIXED.DIC"), c.converted);
        EXPECT_TRUE(exists("SURVEY.CSV"));  // written before the question
    }
}

TEST_F(FixdataTest, AnExistingCsvIsReplacedOnlyWhenItIsACorrectionFile) {
    user_edits();
    const std::string users = "name,age\r\nAnn,34\r\n";
    struct Case {
        const char* what;
        std::string existing;
        std::vector<std::string> answers;
        bool replaced;
    };
    // What decides is the first line. It is recognised with its quotes, and also without them and
    // followed by empty cells. In the first case the No refuses the replacement, and dialog 208
    // then asks for another name, which is cancelled.
    const Case cases[] = {
        {"the user's own CSV, kept", users, {"answer no", "expect 208", "press 2"}, false},
        {"an earlier correction file", kInstruction + "\r\nVARIABLE NUMBER,V1\r\n", {"answer yes"}, true},
        {"one saved again unquoted", kInstruction.substr(1, kInstruction.size() - 2) + ",,,\r\nx\r\n",
         {"answer yes"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_survey(kSurveyData);
        fs::remove(path("FIXED.DIC"));
        write_file("SURVEY.CSV", c.existing);
        const std::size_t runs = calc_.arguments().size();
        run_command("FIXDICT", c.answers);
        EXPECT_EQ(core::aborted(), !c.replaced);
        EXPECT_EQ(calc_.arguments().size(), runs + (c.replaced ? 1 : 0));
        if (c.replaced) {
            // The earlier file listed V1 alone, so the row with all three variables shows that the
            // content is new.
            EXPECT_TRUE(contents("SURVEY.CSV").starts_with(kInstruction + "\r\nVARIABLE NUMBER,V1,V2,V5\r\n"));
        } else {
            // Compared byte for byte: a refused replacement must not have touched the user's file.
            EXPECT_EQ(contents("SURVEY.CSV"), c.existing);
        }
    }
}

// The labels of all variables share one CSV line: 31 variables of 100 labels at 22 characters each
// come to 68200, above the limit of 64000.
TEST_F(FixdataTest, ALineTooLongIsRefusedBeforeTheProgramStarts) {
    std::vector<std::string> records;
    for (int number = 1; number <= 31; ++number) {
        records.push_back(variable_record({number, 'C', number, 1, 0, 1500000000, 1600000000, "Q"}));
        // 100 labels as "1001=Sixteen letters.,": 2200 characters a variable.
        for (int k = 0; k < 100; k += 2) {
            // Two labels go into a record, so each variable gets 50 label records, numbered 10 to
            // 59.
            const std::vector<core::DictionaryLabel> pair = {{1001 + k, "Sixteen letters."}, {1002 + k, "Sixteen letters!"}};
            records.push_back(core::format_dictionary_label_record(number, 0, pair, 10 + k / 2));
        }
    }
    write_dictionary_records(records, 31);
    user_edits();
    testing::internal::CaptureStderr();
    // No answers are given, since the error must come before the question about closing the
    // program.
    run_command("FIXDICT", {});
    const std::string shown = testing::internal::GetCapturedStderr();  // the error's box
    EXPECT_TRUE(core::aborted());
    // LABELS is the tenth line, after the instruction, VARIABLE NUMBER, NAME, TYPE, MD1, MD2,
    // NDEC, WIDTH and LOC.
    EXPECT_NE(shown.find("Correction file line 10 is longer than 64000 characters"), std::string::npos) << shown;
    EXPECT_TRUE(calc_.arguments().empty());
    EXPECT_FALSE(exists("DICTIN.csv"));
}

}  // namespace
}  // namespace kalv::datamgmt
