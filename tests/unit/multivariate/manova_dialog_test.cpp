// Dialogs 190 (once per factor) and 191 (once per test): the first showing,
// the statements they log and their replay from a run file, refused fields,
// the design-matrix rule, HELP and Cancel.
#include "manova_test_fixture.h"

#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "core/session_state.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

#include <span>

namespace kalv::multivariate {
namespace {

// Fixture for tests that drive MANOVA through its dialogs. A test hands over script lines, the
// command reads its input from them, and the test then compares three outputs: standard error, the
// logged statements and the printed lines.
class ManovaDialogTest : public ManovaCommandTest {
protected:
    void SetUp() override {
        ManovaCommandTest::SetUp();
        // Comes after the base SetUp so that this is the mode the test body runs in.
        core::set_batch_mode(false);
        write_cases(m17_cases());
    }

    static std::vector<std::string> logged() { return test_support::logged_statements(); }

    // Runs MANOVA from its dialogs with these script lines; returns standard error.
    std::string run_dialog(const std::vector<std::string>& lines) {
        // GoogleTest allows one standard error capture at a time, so a caller holding its own must
        // end it before calling this.
        testing::internal::CaptureStderr();
        run_script(lines);
        return testing::internal::GetCapturedStderr();
    }
    // Kept apart from the capture because the exit checks call it directly: EXPECT_EXIT matches
    // its pattern against the child's standard error, which a capture in here would divert.
    void run_script(const std::vector<std::string>& lines) {
        test_support::start_from_command_screen();
        // The script has to be in place before the command opens its first dialog.
        script(lines);
        run_manova_command();
    }

    // The listing from its first "Number of covariates" line on, without page headers.
    std::vector<std::string> listing_from(std::size_t from) const {
        // The printed lines accumulate over a test, so callers pass the count taken before their
        // run. A value above the present count would put the erase past the end.
        std::vector<std::string> lines = printed();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(from));
        // If the marker line is missing, start is the end and the result is empty, so a caller
        // comparing two listings must also check that one has content.
        const auto start = std::find(lines.begin(), lines.end(), " Number of covariates: 0");
        lines.erase(lines.begin(), start);
        // Page headers fall wherever a page fills up, which depends on what was printed earlier;
        // with them left in, two equal listings could differ. The second condition drops a line
        // with "MANOVA " anywhere in it.
        std::erase_if(lines, [](const std::string& line) {
            return line == " Kalvenstat" || line.find("MANOVA ") != std::string::npos;
        });
        return lines;
    }

    // Only the blank-code test types into this; the other runs take their input from scripts.
    test_support::ScopedTerminalInput terminal_;
};

// The M17 design: V3 and V4 with their means, V10 nominal, V11 Helmert.
const std::vector<std::string> kDesignScript = {
    "expect 190", "set 1129 V3,V4", "press 1167", "set 1468 V10", "set 1253 2", "press 1",
    "expect 190", "set 1468 V11", "set 1253 3", "press 1242", "press 1",
    "expect 190", "press 1563",
    "expect 191", "set 1472 GRAND MEAN", "press 1",
    "expect 191", "set 1472 B", "press 1",
    "expect 191", "set 1472 A", "press 1",
    "expect 191", "set 1472 AB", "press 1",
    "expect 191", "press 1563",
};

TEST_F(ManovaDialogTest, FirstShowing) {
    platform::Dialog dialog(190);
    for (int field : {1129, 1474, 1217, 1473, 1130, 1188, 1472, 1468, 1253, 1189}) EXPECT_EQ(dialog.text(field), "");
    EXPECT_TRUE(dialog.checked(1164));
    EXPECT_TRUE(dialog.checked(1304));
    EXPECT_FALSE(dialog.checked(1159));
    EXPECT_FALSE(dialog.checked(1167));
    // DONE is disabled until a factor is in; DONE of 191 until a test is.
    EXPECT_EXIT(run_script({"expect 190", "press 1563"}), testing::ExitedWithCode(platform::kDialogFailureExitCode),
                "control 1563 is disabled");
    // An EXPECT_EXIT body runs in a child process, so the factor entered here is gone again for
    // the next check. One factor is enough to get through DONE of 190; the same control number
    // then fails in 191, where no test has been named.
    EXPECT_EXIT(run_script({"expect 190", "set 1129 V3", "set 1468 V10", "set 1253 2", "press 1", "expect 190",
                            "press 1563", "expect 191", "press 1563"}),
                testing::ExitedWithCode(platform::kDialogFailureExitCode), "control 1563 is disabled");
    // Later showings keep the general controls as the first one set them.
    EXPECT_EXIT(run_script({"expect 190", "set 1129 V3", "set 1468 V10", "set 1253 2", "press 1", "expect 190",
                            "set 1129 V4"}),
                testing::ExitedWithCode(platform::kDialogFailureExitCode), "control 1129 is disabled");
}

// Runs the design once from dialogs, feeds the logged statements back as a run file and requires
// the same listing both times.
TEST_F(ManovaDialogTest, LoggedStatementsReplayTheSameListing) {
    const std::size_t from = printed().size();
    run_dialog(kDesignScript);
    ASSERT_FALSE(core::aborted());
    // Eight statements: the general settings once, although 190 is shown three times, then two
    // factors, four test names and the END that comes from DONE in 191. V10 gets NOMINAL without
    // any contrast being pressed.
    EXPECT_EQ(logged(), (std::vector<std::string>{"PRINT=(MEAN) ERROR=(WSS) VARS=V3,V4",
                                                  "FACTOR=(V10,2) CONTRAST=(NOMINAL)",
                                                  "FACTOR=(V11,3) CONTRAST=(HELMERT)", "NAME='GRAND MEAN'",
                                                  "NAME='B'", "NAME='A'", "NAME='AB'", "END"}));
    const std::vector<std::string> listing = listing_from(from);
    // These two lines also prove that the listing is not empty, without which the final comparison
    // could pass on two empty lists.
    EXPECT_NE(std::find(listing.begin(), listing.end(), " Factor 2 has 3 levels and Helmert contrasts"), listing.end());
    EXPECT_NE(std::find(listing.begin(), listing.end(), " F-Ratio for the likelihood ratio criterion: 1.093"),
              listing.end());

    std::vector<std::string> replay = {"Replay"};
    // Held in a variable because logged() returns a new vector on each call, and begin and end
    // must come from the same one.
    const std::vector<std::string> statements = logged();
    replay.insert(replay.end(), statements.begin(), statements.end());
    // Clears the flags of the dialog run, so the abort check below speaks for the replay alone.
    core::run_status() = core::RunStatus{};
    // Makes the run file the source of statements, in place of the dialogs.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    platform::use_dialog_script("");
    // Counted after the dialog run, so that listing_from skips the first listing and finds the
    // marker of the second.
    const std::size_t replayed = printed().size();
    run(replay);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(listing_from(replayed), listing);
}

TEST_F(ManovaDialogTest, BlankMaximumCodeIsRefusedAndTheFactorEnteredAgain) {
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    // Fields are given by control number: 1129 and 1468 are filled, 1253 is not, and the remaining
    // lines are empty.
    terminal_.type("1129 V3,V4\n1468 V10\n\n\n\n\n");
    testing::internal::CaptureStderr();
    run_manova_command();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("[?]"), std::string::npos) << shown;

    // Entered again, the factor is the first one.
    run_dialog({"expect 190", "set 1129 V3,V4", "set 1468 V10", "press 1", "expect 190", "set 1253 2", "press 1",
                "expect 190", "press 1563", "expect 191", "set 1472 G", "press 1", "expect 191", "press 1563"});
    EXPECT_FALSE(core::aborted());
    // Index 0 holds the general statement, so a logged trace of the refused factor would show up
    // here. The script sets only 1253 after the refusal, so V10 in this statement means that the
    // other entries were kept.
    EXPECT_EQ(logged()[1], "FACTOR=(V10,2) CONTRAST=(NOMINAL)");
    EXPECT_TRUE(was_printed(" Factor 1 has 2 levels"));
}

TEST_F(ManovaDialogTest, DesignMatrixNeedsDegreesOfFreedom) {
    matrix_file("DMATRIX", "design.mat",
                {"MATRIX,2", "NAMES,V1 A,V2 B", "V1 A,1,1", "V2 B,1,-1"});
    // The first test is tried with 1062 blank, then 0, then 1. The first two tries each bring a
    // message box, which "answer 1" closes, and 191 is expected again after it.
    const std::string errors =
        run_dialog({"expect 190", "set 1129 V3,V4", "set 1473 2", "set 1468 V10", "set 1253 2", "press 1",
                    "expect 190", "press 1563", "expect 191", "set 1472 GRAND MEAN", "press 1", "answer 1",
                    "expect 191", "set 1472 GRAND MEAN", "set 1062 0", "press 1", "answer 1",
                    "expect 191", "set 1472 GRAND MEAN", "set 1062 1", "press 1",
                    "expect 191", "set 1472 A", "set 1062 1", "press 1", "expect 191", "press 1563"});
    EXPECT_NE(errors.find("You must specify DF for each factor when providing a design matrix."), std::string::npos)
        << errors;
    EXPECT_FALSE(core::aborted());
    // Neither refused try leaves a NAME statement behind: GRAND MEAN appears once, with the
    // accepted DEGFR=1.
    EXPECT_EQ(logged(), (std::vector<std::string>{"DMATRIX=2 ERROR=(WSS) VARS=V3,V4", "FACTOR=(V10,2) CONTRAST=(NOMINAL)",
                                                  "NAME='GRAND MEAN' DEGFR=1", "NAME='A' DEGFR=1", "END"}));
    EXPECT_TRUE(was_printed(" Using design matrix 2"));
}

TEST_F(ManovaDialogTest, HelpAndCancel) {
    const std::string errors = run_dialog({"expect 190", "press 1006", "answer 1", "expect 190", "press 2"});
    // The help box (no viewer without a terminal), then the dialog again.
    EXPECT_NE(errors.find("Help: "), std::string::npos) << errors;
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(core::aborted());
    // Cancel in the first 190 comes before any factor is accepted, so no statement may have been
    // logged.
    EXPECT_TRUE(logged().empty());

    run_dialog({"expect 190", "set 1129 V3", "set 1468 V10", "set 1253 2", "press 1", "expect 190", "press 1563",
                "expect 191", "press 2"});
    EXPECT_TRUE(core::run_status().CancelFlag);
    // Cancelling in 191 happens later, with a factor already accepted, and must still leave unit
    // set 1 free for the next command.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

}  // namespace
}  // namespace kalv::multivariate
