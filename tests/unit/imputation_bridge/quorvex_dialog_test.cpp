// Dialog 214: the block and the statement rebuilt from its fields, the marks
// on refused fields, Cancel and Help, and the saved statement read back
// through the run-file path.
#include "quorvex_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "platform/dialogs/dialog.h"
#include "platform/terminal/session_mode.h"
#include "platform/terminal/terminal_screen.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace kalv::imputation_bridge {
namespace {

// Drives dialog 214 through read_quorvex_options() and checks the option block and the statement
// logged from it. Answers arrive in two ways: answer() feeds a script, and answer_in_terminal()
// makes std::cin read prepared text. Both return the captured standard error, where the dialog and
// its error boxes appear. The block, the statement log and the run status are session state, so a
// test that runs more than one dialog calls restart() in between. The last test turns the path
// round: it feeds the logged statement to read_options() and compares the two blocks.
class QuorvexDialogTest : public QuorvexCommandTest {
protected:
    void SetUp() override {
        QuorvexCommandTest::SetUp();
        core::set_batch_mode(false);  // error boxes are shown (on standard error)
        // The command screen is the source that brings up the dialog here; the read-back test
        // switches to the main run file instead.
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        // The whole dialog on one screen: no pause between its pages.
        platform::set_terminal_size_for_testing(200, 1000);
        // answer_in_terminal() points std::cin at a buffer inside this fixture, so the real one is
        // kept for TearDown().
        saved_cin_ = std::cin.rdbuf();
    }
    void TearDown() override {
        // terminal_ dies with the fixture; std::cin would be left reading a destroyed buffer if it
        // were not switched back first.
        std::cin.rdbuf(saved_cin_);
        std::cin.clear();
        platform::set_terminal_input_for_testing(false);
        platform::set_terminal_size_for_testing(0, 0);
        QuorvexCommandTest::TearDown();
    }

    // Runs the options with the dialog answered by these script lines (OK
    // pressed after them); returns standard error.
    std::string answer(std::vector<std::string> lines, bool press_ok = true) {
        // The script is completed at both ends: {"set 1129 V1-V3"} becomes "expect 214", "set 1129
        // V1-V3", "press 1". A dialog that is shown a second time needs its own "expect 214" in
        // the lines passed in.
        lines.insert(lines.begin(), "expect 214");
        if (press_ok) lines.emplace_back("press 1");
        script(lines);
        // The capture spans just the read itself. GetCapturedStderr() ends it, so each call
        // returns the output of its own dialog.
        testing::internal::CaptureStderr();
        read_quorvex_options();
        return testing::internal::GetCapturedStderr();
    }

    // The same from a terminal holding `input`; its end cancels the dialog
    // shown again. Returns what the terminal showed.
    std::string answer_in_terminal(const std::string& input) {
        platform::set_terminal_input_for_testing(true);
        // str() replaces the text and puts the read position back at its start, so one case cannot
        // read what an earlier case left over.
        terminal_.str(input);
        terminal_.clear();
        // std::cin now shares terminal_'s buffer, not a copy of it, which is why terminal_ is a
        // member and not a local.
        std::cin.rdbuf(terminal_.rdbuf());
        std::cin.clear();
        testing::internal::CaptureStderr();
        read_quorvex_options();
        return testing::internal::GetCapturedStderr();
    }

    // The statement rebuilt last, or an empty string when none was logged. Tests with several
    // dialogs therefore see the latest one.
    static std::string logged() {
        const auto lines = core::statement_log_lines();
        return lines.empty() ? std::string() : lines.back();
    }

    std::istringstream terminal_;
    std::streambuf* saved_cin_ = nullptr;
};

TEST_F(QuorvexDialogTest, ContinuousVariablesAloneWithTheInitialValues) {
    answer({"set 1129 V1-V3"});
    ASSERT_FALSE(core::aborted());
    // Iterations, name and print level are written although nobody typed them. The seed of -1 and
    // the multiples of 0 checked below leave no item in the statement.
    EXPECT_EQ(logged(), "VARS=V1-V3 ITERATIONS=2 NAME=MYDATA PRINT=(STAN)");
    const QuorvexOptions& o = quorvex_options();
    EXPECT_EQ(analysis_variables(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(o.iterations, 2);
    EXPECT_EQ(o.seed, -1);
    EXPECT_EQ(o.multiples, 0);
    EXPECT_EQ(o.root_name, "MYDATA");
    // The block keeps the print choice as a full PRINT=STANDARD; statement, while the log
    // abbreviates it to PRINT=(STAN).
    EXPECT_EQ(o.print_statement, "PRINT=STANDARD;");
    EXPECT_EQ(o.maxlogi_text, "");
    EXPECT_FALSE(o.regress_requested);
    EXPECT_NE(o.input_set, 0);
}

TEST_F(QuorvexDialogTest, TheWeightIsAnAnalysisVariableOrAppended) {
    answer({"set 1129 V5-V9", "set 1292 V7"});
    ASSERT_FALSE(core::aborted());
    // Positions count from 1 within the analysis list 5, 6, 7, 8, 9, so V7 is at 3. It is already
    // in the list, and the count stays 5.
    EXPECT_EQ(quorvex_options().weight_position, 3);
    EXPECT_EQ(quorvex_options().variable_count, 5);
    EXPECT_TRUE(logged().ends_with("NAME=MYDATA WT=7 PRINT=(STAN)")) << logged();

    restart();
    answer({"set 1129 V5-V9", "set 1292 V12", "set 1293 V2", "set 1291 V6", "press 1168"});
    ASSERT_FALSE(core::aborted());
    // V12 and V2 are not in V5-V9, so they are appended as entries 6 and 7, weight before cluster.
    // The stratum V6 is already entry 2 and adds nothing.
    EXPECT_EQ(analysis_variables(), (std::vector<int>{5, 6, 7, 8, 9, 12, 2}));
    EXPECT_EQ(quorvex_options().weight_position, 6);
    EXPECT_EQ(quorvex_options().cluster_position, 7);
    EXPECT_EQ(quorvex_options().stratum_position, 2);
    EXPECT_EQ(quorvex_options().print_statement, "PRINT=DETAIL;");
    // The appended variables do not show up in VARS: the statement keeps the list as typed and
    // names them in WT and CLUSTER, so reading it back appends them again.
    EXPECT_EQ(logged(),
              "VARS=V5-V9 CLUSTER=V2 STRATUM=V6 ITERATIONS=2 NAME=MYDATA WT=12 PRINT=(DETA)");
}

TEST_F(QuorvexDialogTest, ARefusedFieldIsMarkedInFrontAndTheRestKept) {
    struct Case {
        std::string input;   // terminal lines; an empty line is OK
        std::string marked;  // the field as shown again
        std::string error;   // the box shown first; empty when none
    };
    // In the first case "1129 V1-V5" and "1130 V3" fill two fields and the empty line presses OK.
    // V3 is then refused, and the dialog comes back with 1130 marked. The mark takes in the entry
    // as typed, so "V6,V2" is marked whole although V2 alone is the duplicate. When one of 1251
    // and 1141 is filled without the other, the mark goes to the empty partner.
    const Case cases[] = {
        {"1129 V1-V5\n1130 V3\n\n", "1130 [?V3]",
         "ERROR: CATV variable 3 already included; can't be more than one type."},
        {"1129 V1-V5\n1132 V6,V2\n\n", "1132 [?V6,V2]",
         "ERROR: COUNT variable 2 already included; can't be more than one type."},
        {"1129 V1-V5\n1137 1 x\n\n", "1137 [?1 x]", ""},
        {"1129 V1-V5\n1130 V3,,Q\n\n", "1130 [?V3,,Q]", ""},
        {"1129 V1-V5\n1131 V9-R2\n\n", "1131 [?V9-R2]", ""},
        {"1129 V1-V5\n1134 V8\n\n", "1134 [?V8]", "ERROR: MEANS variable 8 invalid or not available"},
        {"1129 V1-V5\n1140 V1*V9\n\n", "1140 [?V1*V9]",
         "ERROR: Interaction variable 9 invalid or not available"},
        {"1129 V1-V5\n1472\n-\n\n", "1472 [?]",  // the field entered and cleared
         "ERROR: Invalid root name; use 1 to 24 letters, digits or underscores"},
        {"1129 V1-V5\n1472 A_DATA\n\n", "1472 [?A_DATA]", "ERROR: Root name may not end in a step name"},
        {"1129 V1-V5\n1146 V1>0;X\n\n", "1146 [?V1>0;X]", "ERROR: BOUNDS may not contain ; or %"},
        {"1129 V1-V5\n1251 V1\n1141 V2\n1650\n1661 abc\n\n", "1661 [?abc]", ""},
        {"1129 V1-V5\n1141 V2\n\n", "1251 [?]", "ERROR: Predictors specified without dependent variable."},
        {"1129 V1-V5\n1251 V1\n\n", "1141 [?]", "ERROR: Dependent variable specified without predictors."},
        {"1129 V1-V5\n1251 V9\n1141 V2\n\n", "1251 [?V9]",
         "ERROR: Dependent variable 9 invalid or not available"},
        {"1129 V1-V5\n1218 x\n\n", "1218 [?x]", ""},
    };
    for (const Case& c : cases) {
        // The case before this one ended in a cancelled run, and its flag and block must not carry
        // over.
        restart();
        const std::string shown = answer_in_terminal(c.input);
        // The dialog is shown again with the field marked and the other
        // entries kept; nobody answers, so it is cancelled.
        const std::string again = shown.substr(std::min(shown.rfind("== Quorvex =="), shown.size()));
        // The text searched starts at the last dialog title, so the first showing cannot satisfy
        // it. With no title at all, std::min gives the end of the text and the search fails
        // cleanly, where substr() would throw on npos. The newline ensures that nothing follows
        // the marked field on its line.
        EXPECT_NE(again.find(c.marked + "\n"), std::string::npos) << c.input << shown;
        EXPECT_NE(again.find("1129 [V1-V5]\n"), std::string::npos) << c.input;
        if (!c.error.empty()) {
            // The box comes before the dialog is shown again, so it is looked for in the whole
            // output and not in the last showing.
            EXPECT_NE(shown.find(c.error + "\n"), std::string::npos) << c.input << shown;
        } else {
            // These fields are refused by the mark alone; an error box anywhere in the output
            // would be wrong.
            EXPECT_EQ(shown.find("ERROR:"), std::string::npos) << c.input << shown;
        }
        // The input has run out by the second showing, and that end counts as Cancel.
        EXPECT_TRUE(core::run_status().CancelFlag) << c.input;
    }
}

TEST_F(QuorvexDialogTest, ACorrectedFieldPassesTheNextOk) {
    // The first "press 1" is refused because V3 is in V1-V5. The second "expect 214" meets the
    // dialog shown again, "set 1130 " empties the field, and answer() adds the OK that passes.
    const std::string shown = answer({"set 1129 V1-V5", "set 1130 V3", "press 1", "expect 214", "set 1130 "});
    ASSERT_FALSE(core::aborted());
    EXPECT_NE(shown.find("ERROR: CATV variable 3 already included"), std::string::npos);
    EXPECT_EQ(analysis_variables(), (std::vector<int>{1, 2, 3, 4, 5}));
    // The refused attempt leaves no trace: there is no CATV item.
    EXPECT_EQ(logged(), "VARS=V1-V5 ITERATIONS=2 NAME=MYDATA PRINT=(STAN)");
}

TEST_F(QuorvexDialogTest, WithoutDependentAndPredictorsNoRegressionFieldIsRead) {
    // A bad censor or ID field would be refused if it were read.
    answer({"set 1129 V1-V3", "press 1651", "set 1296 V99", "set 1324 V99", "set 1526 x"});
    ASSERT_FALSE(core::aborted());
    EXPECT_FALSE(quorvex_options().regress_requested);
    // Pressing 1651 does not add a LINK item either, as both 1251 and 1141 are blank.
    EXPECT_EQ(logged(), "VARS=V1-V3 ITERATIONS=2 NAME=MYDATA PRINT=(STAN)");
}

TEST_F(QuorvexDialogTest, QuotedTextsAndRebuiltItems) {
    answer({"set 1129 V1-V9", "set 1662 'V1>0'", "set 1146 V2 >= O'Neil", "set 1251 V1", "set 1141 V2,V3",
            "set 1324 V5", "press 1656", "press 1658", "set 1526 5", "set 1663 .05", "press 1650",
            "set 1144 V7", "set 1298 V8", "set 1221 30", "set 1661 0.001"});
    ASSERT_FALSE(core::aborted());
    const QuorvexOptions& o = quorvex_options();
    EXPECT_EQ(o.restrict_text, "V1>0");
    // The quotes around the entry are stripped before counting: V1>0 is 4 characters. The bounds
    // text V2 >= O'Neil was typed without outer quotes and counts 12, its apostrophe included.
    EXPECT_EQ(o.restrict_length, 4);
    EXPECT_EQ(o.bounds_length, 12);
    EXPECT_EQ(o.offset_count_position, 7);
    EXPECT_EQ(o.offset_code_position, 8);
    // Numbers such as 30, 0.001 and .05 are kept as the text typed, so the statement repeats them
    // without reformatting.
    EXPECT_EQ(o.maxlogi_text, "30");
    EXPECT_EQ(o.mincodi_text, "0.001");
    EXPECT_EQ(o.maxp_text, "5");
    EXPECT_EQ(o.id_position, 5);
    // An apostrophe inside a quoted item is doubled, O''Neil, or the item would end there when the
    // statement is read back.
    EXPECT_EQ(logged(),
              "VARS=V1-V9 ITERATIONS=2 BOUNDS='V2 >= O''Neil' RESTRICT='V1>0' DEPV=V1 PREDICTORS=V2,V3 "
              "LINK=LOG MAXLOGI=30 MINCODI=0.001 OFFSETS=(V7,V8) WRITE=(PRED,REP,ID=V5) MAXP=5 "
              "MINRSQD=.05 NAME=MYDATA PRINT=(STAN)");

    // The offsets belong to the Log link only.
    restart();
    // The same offset and 1221 entries as before, but without "press 1650" the link is LINEAR.
    // They are dropped without an error and appear neither in the block nor in the statement.
    answer({"set 1129 V1-V9", "set 1251 V1", "set 1141 V2", "set 1144 V7", "set 1298 V8", "set 1221 30"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(quorvex_options().offset_count_position, 0);
    EXPECT_EQ(quorvex_options().offset_code_position, 0);
    EXPECT_EQ(quorvex_options().maxlogi_text, "");
    EXPECT_EQ(logged(), "VARS=V1-V9 ITERATIONS=2 DEPV=V1 PREDICTORS=V2 LINK=LINEAR NAME=MYDATA PRINT=(STAN)");
}

TEST_F(QuorvexDialogTest, BlankOkCancelAndHelp) {
    std::string shown = answer({});
    EXPECT_TRUE(core::aborted());
    // CancelFlag tells the two endings apart: an OK with no variables aborts as an error, while
    // Cancel below aborts with the flag set.
    EXPECT_FALSE(core::run_status().CancelFlag);
    EXPECT_NE(shown.find("ERROR: No variables specified; nothing to do"), std::string::npos) << shown;

    restart();
    // "press 2" closes the dialog, so no OK may follow it in the script.
    answer({"set 1129 V1", "press 2"}, false);
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);

    restart();
    // Help leaves the dialog unfinished; it is expected a second time and then answered as usual.
    shown = answer({"press 1006", "expect 214", "set 1129 V1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_NE(shown.find("Help: No help page for qvx_user"), std::string::npos) << shown;
    EXPECT_EQ(analysis_variables(), std::vector<int>{1});
}

// A saved run file repeats the dialog's choices: the statement it logged,
// read from a run file, gives the same block.
TEST_F(QuorvexDialogTest, TheLoggedStatementReadsBackToTheSameBlock) {
    // The first dialog fills most of the fields. The other two cover the 1650 press with the
    // offset fields 1144 and 1298, and the 1651 press with 1296 and 1297.
    const std::vector<std::vector<std::string>> dialogs = {
        {"set 1129 V1,V2", "set 1130 V3", "set 1132 V4", "set 1133 V5", "set 1131 V6", "set 1292 V2",
         "set 1293 V9", "set 1291 V10", "set 1140 V1*V2,V4", "set 1134 V1,V2", "set 1136 1,2",
         "set 1137 1,3", "set 1139 V1*V3", "set 1251 V1", "set 1141 V2,V4*V5", "set 1142 V3,V6",
         "set 1143 V9", "set 1324 V6", "press 1659", "press 1656", "set 1526 4", "set 1663 0.1",
         "set 1219 7", "set 1220 3", "set 1218 5", "set 1146 V1 > 0", "set 1662 'V2 <> 5'",
         "set 1669 V3", "press 1649", "press 1617", "press 1169", "press 1616", "press 1162",
         "set 1472 Wave_1"},
        {"set 1129 V1-V4", "set 1251 V1", "set 1141 V2", "press 1650", "set 1144 V3", "set 1298 V4",
         "set 1661 0.001", "set 1218 0"},
        {"set 1129 V1-V4", "set 1251 V1", "set 1141 V2", "press 1651", "set 1296 V3", "set 1297 1",
         "set 1218 ", "press 1166"},
    };
    // Flattens a block to text, so that one string comparison covers it and a failure shows where
    // the two differ. A field added to QuorvexOptions is not compared until it is added here. The
    // print statement is left out because its spelling depends on the source.
    const auto describe = [this](const QuorvexOptions& o) {
        std::ostringstream text;
        // Each list is a first position and a count within the shared entries. Printing the
        // variables as well as the numbers catches a list that points at the wrong place.
        const auto list = [&](const char* name, int first, int count) {
            text << name << " " << first << ":";
            for (int v : entries(first, count)) text << " " << v;
            text << "\n";
        };
        list("analysis", 1, o.variable_count);
        list("categorical", o.categorical_first, o.categorical_count);
        list("count", o.count_vars_first, o.count_vars_count);
        list("mixed", o.mixed_first, o.mixed_count);
        list("transfer", o.transfer_first, o.transfer_count);
        list("interact", o.interact_first, o.interact_count);
        list("means", o.means_first, o.means_count);
        list("table", o.table_first, o.table_count);
        list("by", o.by_first, o.by_count);
        list("pair", o.pair_first, o.pair_count);
        list("diff", o.diff_first, o.diff_count);
        list("contrast", o.contrast_first, o.contrast_count);
        list("predictors", o.predictor_first, o.predictor_count);
        list("catp", o.categorical_predictor_first, o.categorical_predictor_count);
        list("regress by", o.regress_by_first, o.regress_by_count);
        // The censor code is compared just when there is a censor variable; without one its text
        // does not matter.
        text << o.continuous_count << " " << o.list_end << " " << o.weight_position << " "
             << o.cluster_position << " " << o.stratum_position << " " << o.iterations << " " << o.multiples
             << " " << o.seed << " " << o.perturb_sir << " [" << o.bounds_text << "] " << o.bounds_length << " ["
             << o.restrict_text << "] " << o.restrict_length << " [" << o.estimates_text << "] "
             << o.estimates_length << " " << o.describe_requested << " " << o.dependent_position << " "
             << o.regress_requested << " " << o.no_intercept << " [" << o.link_statement << "] "
             << o.censor_position << " [" << (o.censor_position != 0 ? o.censor_code_text : "") << "] "
             << o.offset_count_position << " " << o.offset_code_position << " "
             << o.write_predout << o.write_repout << o.write_estout << " " << o.id_position << " ["
             << o.maxp_text << "] [" << o.minrsqd_text << "] [" << o.mincodi_text << "] "
             << o.display_coefficients << " " << o.root_name << " " << o.recode_number << " "
             << o.listing_level << " " << o.record_length;
        return text.str();
    };
    for (const std::vector<std::string>& dialog : dialogs) {
        restart();
        answer(dialog);
        ASSERT_FALSE(core::aborted()) << dialog.back();
        // Taken as a string before restart(), since the second read fills the same session block
        // again.
        const std::string from_dialog = describe(quorvex_options());
        const std::string statement = logged();
        const std::string dialog_print = quorvex_options().print_statement;

        restart();
        // With the main run file as the source, the statement is parsed from the lines given and
        // not asked for in a dialog.
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        read_options({"", statement});
        ASSERT_FALSE(core::aborted()) << statement;
        EXPECT_EQ(describe(quorvex_options()), from_dialog) << statement;
        // The two spellings of one print statement.
        EXPECT_EQ(quorvex_options().print_statement,
                  dialog_print == "PRINT=DETAIL;" ? "PRINT DETAILS;" : "PRINT STANDARD;");
    }
}

}  // namespace
}  // namespace kalv::imputation_bridge
