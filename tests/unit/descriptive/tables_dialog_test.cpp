// Dialog 175 driven by scripts: one showing per analysis, the general
// controls only on the first, DONE, the statements logged for a run file,
// the expected-percentage check and the boxes that exclude each other.
#include "core/files/file_assignment.h"
#include "core/options/statement_log.h"
#include "platform/dialogs/dialog.h"
#include "support/command_screen.h"
#include "tables_test_fixture.h"

#include <span>

namespace kalv::descriptive {
namespace {

// Drives the TABLES command through its dialog with scripted key actions and checks the statements
// it logs, the tables it prints and the controls it disables. The fixture puts the session in
// interactive mode with the command screen as statement source, so a script has to be queued
// before the command starts. Scripts that end normally run in this process and leave their log,
// listing and state for the test to inspect. Scripts expected to hit a disabled control end the
// process, so those run as death tests. Two tests feed the logged statements back as a run file
// and compare the outcome.
class TablesDialogTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        write_survey_dictionary();
        // Five cases with V1 codes 1, 2, 3 and 9 and V2 codes 1 and 4. Code 9 is V1's MD1 code, so
        // DELETE=MD1 has something to delete, and V4 splits the cases into waves 1 and 2 for the
        // REPETITION= groups.
        write_cases({{1, 1, 1, 1, 1}, {2, 4, 2, 1, 1}, {2, 1, 1, 2, 2}, {3, 4, 1, 2, 2}, {9, 4, 1, 1, 1}});
        // An interactive session: errors show their box.
        core::set_batch_mode(false);
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        // The log is emptied before logging begins, so logged() returns the statements of this
        // test alone.
        core::reset_statement_log();
        core::begin_command_statement_log();
    }

    static std::vector<std::string> logged() { return test_support::logged_statements(); }

    // Runs TABLES from the dialog with these script lines; returns standard error.
    std::string run_dialog(const std::vector<std::string>& lines) {
        // The capture has to be closed by GetCapturedStderr before another begins, because
        // googletest allows one at a time. EXPECT_EXIT starts its own, which is why death tests
        // call run_script directly.
        testing::internal::CaptureStderr();
        run_script(lines);
        return testing::internal::GetCapturedStderr();
    }
    // The same for a death test, which has standard error to itself.
    void run_script(const std::vector<std::string>& lines) {
        script(lines);
        run_tables_command();
    }

    // The script lines of one analysis of V2 by V1 with more choices, OK,
    // and then DONE when asked.
    static std::vector<std::string> simple_analysis(std::vector<std::string> more = {}, bool done = false) {
        std::vector<std::string> lines = {"expect 175", "set 1129 V2", "set 1291 V1"};
        // The extra choices go in before OK so that they act on the same showing as the variables.
        lines.insert(lines.end(), more.begin(), more.end());
        lines.push_back("press 1");
        // DONE needs a second showing, since it is disabled on the first.
        if (done) lines.insert(lines.end(), {"expect 175", "press 1563"});
        return lines;
    }
};

// Controls 1187 and 1162 are general ones and give the first statement, WT=3 PRINT=(DI); the rest
// go into the analysis statement.
const std::vector<std::string> kFirstAnalysis = {
    "expect 175",        "set 1187 V3",          "press 1162",
    "set 1129 V1,V2",    "set 1291 V5",          "press 1160",
    "press 1123",        "press 1319",           "set 1069 Income by region",
    "set 1131 V4=1$A/2$B", "press 1",
};

TEST_F(TablesDialogTest, DialogStatementsReplayAsARunFile) {
    std::vector<std::string> lines = kFirstAnalysis;
    lines.insert(lines.end(), {"expect 175", "press 1563"});
    run_dialog(lines);
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    EXPECT_EQ(statements,
              (std::vector<std::string>{"WT=3 PRINT=(DI)",
                                        "PRINT=(ROW) TITLE='Income by region' DELETE=MD1 STATS=(CHI) "
                                        "REPETITION=(V4=1$A/2$B) VARS=V1,V2 STRATA=V5",
                                        "END"}));
    // The limit of 1000 only has to exceed what is left of the listing, because the replay is
    // compared from its first analysis to its end.
    const std::vector<std::string> from_dialog = lines_from(" ANALYSIS 1", 1000);
    ASSERT_FALSE(from_dialog.empty());
    // One line for V1 and one for V2: group B gets a table for each column variable.
    EXPECT_EQ(count_lines(" REPETITION 2: B (V4)"), 2);

    // The same statements from a run file print the same tables.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    // State and unit sets from the dialog run must be cleared first, or the replay would not start
    // from the same point.
    tables_state() = TablesState{};
    free_both_sets();
    const std::size_t before = printed().size();
    // A run file opens with a title line, which the log does not hold, so one is put in front.
    std::vector<std::string> run_file = {"Replay"};
    run_file.insert(run_file.end(), statements.begin(), statements.end());
    run(run_file);
    ASSERT_FALSE(core::aborted());
    std::vector<std::string> replayed = printed();
    // The listing still holds the dialog's output; without this cut the search would find the
    // first run's ANALYSIS 1.
    replayed.erase(replayed.begin(), replayed.begin() + static_cast<std::ptrdiff_t>(before));
    const auto first = std::find(replayed.begin(), replayed.end(), " ANALYSIS 1");
    EXPECT_EQ(std::vector<std::string>(first, replayed.end()), from_dialog);
}

TEST_F(TablesDialogTest, LaterShowingsNumberTheAnalysisAndLockTheGeneralControls) {
    std::vector<std::string> lines = kFirstAnalysis;
    lines.push_back("expect 175");  // and nobody answers
    const std::string shown = run_dialog(lines);
    // V1 and V2 by V5 use two numbers, so the next showing is analysis 3; the two REPETITION=
    // groups do not raise it.
    EXPECT_NE(shown.find("Analysis 3"), std::string::npos) << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);

    // On the first showing DONE is disabled, later the general controls are.
    EXPECT_EXIT(run_script({"expect 175", "press 1563"}), testing::ExitedWithCode(platform::kDialogFailureExitCode),
                "control 1563 is disabled");
    for (const char* control : {"1217", "1187", "1188", "1162", "1166", "1318", "1263"}) {
        // Each script runs in a child process, so the first analysis has to be entered again to
        // reach a second showing.
        std::vector<std::string> second = simple_analysis();
        second.insert(second.end(), {"expect 175", std::string("press ") + control});
        EXPECT_EXIT(run_script(second), testing::ExitedWithCode(platform::kDialogFailureExitCode),
                    std::string("control ") + control + " is disabled");
    }
}

TEST_F(TablesDialogTest, EmptyVariablesEndTheListAfterTheFirstAnalysis) {
    std::vector<std::string> lines = {"expect 175", "press 1"};  // refused: no variables
    const std::vector<std::string> first = simple_analysis();
    lines.insert(lines.end(), first.begin(), first.end());
    // The same empty OK that was refused on the first showing now acts like DONE and logs END.
    lines.insert(lines.end(), {"expect 175", "press 1"});
    run_dialog(lines);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged(), (std::vector<std::string>{"", "VARS=V2 STRATA=V1", "END"}));
    EXPECT_EQ(count_lines(" Total case count: 5"), 1);
}

TEST_F(TablesDialogTest, ExpectedPercentagesMustSumToAHundred) {
    // 30+30+39 is 99, so OK brings up an error box that the script must answer. The next showing
    // still has V1 and the choice of 1322, so only the percentages are entered again, now 30+30+40
    // = 100.
    const std::string shown = run_dialog(
        {"expect 175", "set 1129 V1", "press 1322", "set 1293 30,30,39", "press 1", "answer 1",
         "expect 175", "set 1293 30,30,40", "press 1", "expect 175", "press 1563"});
    ASSERT_FALSE(core::aborted());
    EXPECT_NE(shown.find("ERROR: Expected frequencies must sum to 100"), std::string::npos) << shown;
    EXPECT_EQ(logged(), (std::vector<std::string>{"", "STATS=(GCHI) VARS=V1 EP=(30,30,40)", "END"}));
    // Four codes, three percentages: the statistic refuses.
    EXPECT_TRUE(was_printed(" ***** Goodness of Fit needs a positive expected percentage for each code"));
}

TEST_F(TablesDialogTest, EveryChoiceReachesTheStatement) {
    // KMATRIX=2: Kappa's weights for the codes 1 to 9, from MATIN.
    std::string matrix = "MATRIX,2\r\nNAMES";
    for (int code = 1; code <= 9; ++code) matrix += "," + std::to_string(code) + " C";
    matrix += "\r\n";
    // Weights of 1 on the diagonal and 0 elsewhere; the nine codes cover those in the data,
    // including V1's 9.
    for (int a = 1; a <= 9; ++a) {
        matrix += std::to_string(a) + " C";
        for (int b = 1; b <= 9; ++b) matrix += a == b ? ",1" : ",0";
        matrix += "\r\n";
    }
    write_file("weights.mat", matrix);
    ASSERT_EQ(core::assign_file("MATIN", path("weights.mat")), core::AssignStatus::Done);
    run_dialog(simple_analysis({"press 1163", "press 1164", "press 1161", "press 1167", "press 1168",
                                "press 1320", "press 1297", "press 1311", "press 1298", "press 1299",
                                "press 1300", "press 1301", "press 1302", "press 1303", "press 1304",
                                "press 1305", "press 1306", "press 1307", "press 1310", "press 1296",
                                "press 1314", "press 1315", "press 1316", "press 1317", "press 1292",
                                "set 1321 2", "set 1312 4", "set 1069 It's", "press 1695"},
                               true));
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    ASSERT_EQ(statements.size(), 3u);
    // Keywords follow a fixed order, not the order of the presses, and the apostrophe in the title
    // is doubled inside its quotes.
    EXPECT_EQ(statements[1],
              "PRINT=(COL,TOT,RANK,SING,UNWT) TITLE='It''s' DELETE=MD2 "
              "STATS=(CQ,FISHER,FRIEDMAN,GINI,KAPPA,KS,KWF,KWH,MW,NOMINAL,ORDINAL,SIGN,SPRM,WILCOXON) "
              "SUPPRESS=(TABLE,GRID,ROWC,COLC) COMBINE KMATRIX=2 NTILES=4 VARS=V2 STRATA=V1 MPUT");

    // Read back, the statement gives the same record.
    const TablesAnalysisRecord from_dialog = tables_state().CurrentAnalysis;
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    tables_state() = TablesState{};
    free_both_sets();
    open_run_file({"Replay", statements[0], statements[1], "END"});
    // Only the options are read; no tables are computed for the comparison.
    read_tables_options();
    ASSERT_FALSE(core::aborted());
    const TablesAnalysisRecord& replayed = tables_state().AnalysisRecords.front();
    EXPECT_EQ(replayed.Tests, from_dialog.Tests);
    EXPECT_EQ(replayed.Title, "It's");
    EXPECT_TRUE(replayed.CombineTables && replayed.MatrixOutput && replayed.UnweightedToo &&
                replayed.SuppressColumnCodes && !replayed.PrintTable && !replayed.PrintGrid);
    EXPECT_EQ(replayed.KappaMatrixNumber, 2);
    EXPECT_EQ(replayed.NtileCount, 4);
}

TEST_F(TablesDialogTest, CombineConcatenateAndRepetitionExcludeEachOther) {
    struct Case {
        std::vector<std::string> actions;
        const char* refused;
    };
    const Case cases[] = {
        {{"press 1292", "set 1131 V4=1"}, "control 1131 is disabled"},
        {{"press 1292", "press 1294"}, "control 1294 is disabled"},
        {{"press 1294", "press 1292"}, "control 1292 is disabled"},
        {{"set 1131 V4=1", "press 1292"}, "control 1292 is disabled"},
        {{"set 1131 V4=1", "press 1294"}, "control 1294 is disabled"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"expect 175"};
        lines.insert(lines.end(), c.actions.begin(), c.actions.end());
        EXPECT_EXIT(run_script(lines), testing::ExitedWithCode(platform::kDialogFailureExitCode), c.refused);
    }
    // Unchecked and emptied, they allow the others again; CONCAT wins over COMBINE.
    run_dialog(simple_analysis({"press 1292", "press 1292", "set 1131 V4=1", "set 1131 ", "press 1294"}, true));
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(logged()[1], "CONCAT VARS=V2 STRATA=V1");
}

TEST_F(TablesDialogTest, CancelEndsTheCommand) {
    run_dialog({"expect 175", "set 1129 V1", "press 2"});
    // Cancel sets both the abort and the cancel flag, unlike DONE, and the unit set must still be
    // released.
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

}  // namespace
}  // namespace kalv::descriptive
