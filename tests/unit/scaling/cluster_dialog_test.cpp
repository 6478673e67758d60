// Dialog 179: its initial state, the similarity toggle, the statement it logs
// and the same options from that statement in a run file, refused fields,
// refused options, HELP and Cancel.
#include "cluster_test_fixture.h"

#include "core/dialogs/prompt_state.h"
#include "core/options/statement_log.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"

#include <span>

namespace kalv::scaling {
namespace {

constexpr int kMethodRadios[] = {1365, 1353, 1275, 1364, 1354, 1231, 1336, 1339, 1337, 1340, 1341};

class ClusterDialogTest : public ClusterTest {
protected:
    void SetUp() override {
        ClusterTest::SetUp();
        core::set_batch_mode(false);
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }

    static std::vector<std::string> logged() { return test_support::logged_statements(); }

    // Runs CLUSTER from its dialog with these script lines; returns standard error.
    std::string run_dialog(const std::vector<std::string>& lines) {
        testing::internal::CaptureStderr();
        run_script(lines);
        return testing::internal::GetCapturedStderr();
    }
    // The same for a death test, which has standard error to itself.
    void run_script(const std::vector<std::string>& lines) {
        test_support::start_from_command_screen();
        script(lines);
        run_cluster_command();
    }

    // The same statement from a run file.
    void replay(const std::string& statement) {
        core::run_status() = core::RunStatus{};
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
        platform::use_dialog_script("");
        core::close_statement_unit(core::kMainRunfileUnit);
        run({"Replay", statement});
    }

    // The listing since `from` from its "Using matrix" line on, without the
    // error lines (a box in the dialog, printed from a run file).
    std::vector<std::string> listing_from(std::size_t from) const {
        std::vector<std::string> lines = printed_since(from);
        const auto start = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& line) { return line.starts_with(" Using matrix"); });
        lines.erase(lines.begin(), start);
        // Nor the page headers, which carry the job title.
        std::erase_if(lines, [](const std::string& line) {
            return line.starts_with(" *****") || line == " Kalvenstat" || line.find("  CLUSTER  ") != std::string::npos;
        });
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    // Answers the dialog from a terminal holding `input`; returns what it showed.
    std::string answer_at_terminal(const std::string& input) {
        core::run_status() = core::RunStatus{};
        terminal_.type(input);
        testing::internal::CaptureStderr();
        run_cluster_command();
        return testing::internal::GetCapturedStderr();
    }

    test_support::ScopedTerminalInput terminal_;
};

TEST_F(ClusterDialogTest, OpensWithOneMethodAndTogglesTheSimilarityMethods) {
    platform::Dialog dialog(179);
    int chosen = 0;
    for (int radio : kMethodRadios) chosen += dialog.checked(radio) ? 1 : 0;
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(dialog.checked(1336));  // Partition around medoids
    EXPECT_TRUE(dialog.checked(1349));  // Euclidean
    EXPECT_TRUE(dialog.checked(1685));  // Similarities
    EXPECT_TRUE(dialog.checked(1243));  // Pairwise deletion
    EXPECT_EQ(dialog.text(1344), "2");
    EXPECT_EQ(dialog.text(1253), "20");
    EXPECT_EQ(dialog.text(1346), "99.999");
    EXPECT_EQ(dialog.text(1559), "");
    EXPECT_TRUE(dialog.enabled(1275));
    EXPECT_TRUE(dialog.enabled(1353));

    dialog.set_checked(1351, true);
    toggle_similarity_methods(dialog, 1351, platform::DialogEvent::Changed);
    EXPECT_FALSE(dialog.enabled(1275));
    EXPECT_FALSE(dialog.enabled(1353));
    dialog.set_checked(1685, true);
    toggle_similarity_methods(dialog, 1685, platform::DialogEvent::Changed);
    EXPECT_TRUE(dialog.enabled(1275));
    EXPECT_TRUE(dialog.enabled(1353));

    // The dialog runs the toggle itself.
    EXPECT_EXIT(run_script({"expect 179", "press 1351", "press 1275"}),
                testing::ExitedWithCode(platform::kDialogFailureExitCode), "control 1275 is disabled");
}

TEST_F(ClusterDialogTest, LoggedStatementsReplayToTheSameOptions) {
    matrix_file(ten_objects_file());
    std::vector<std::string> rows = {"MATRIX,70", "NAMES,V1 X"};
    for (int i = 1; i <= 20; ++i) rows.push_back("V" + std::to_string(i) + "," + std::to_string(i * i));
    struct Case {
        std::vector<std::string> script;
        std::string statement;
    };
    const Case cases[] = {
        {{"set 1129 V1,V2", "set 1559 1", "set 1253 4"},
         "TYPE=PAM DIST=EUCL similarities MINC=2 MAXC=4 MDVAL= 99.999 VARS=V1,V2 MATRIX=1"},
        {{"set 1129 V1-V10", "set 1559 1", "press 1348", "press 1351", "press 1339", "set 1346 -1"},
         "TYPE=AGGL DIST=CITY dissimilarities MINC=2 MAXC=20 MDVAL= -1.000 VARS=V1-V10 MATRIX=1"},
        {{"set 1129 V1,V2", "set 1559 1", "press 1343", "press 1333", "press 1290", "press 1337"},
         "TYPE=FUZZ STAND DIST=EUCL similarities MINC=2 MAXC=20 MDVAL= 99.999 VARS=V1,V2 MATRIX=1 "
         "PRINT=(MAT,DISS)"},
        {{"set 1129 ALL", "set 1559 1", "press 1365", "press 1367", "press 1687", "press 1369", "press 1159"},
         "TYPE=MAX SQUARE ABS MAXP DIST=EUCL similarities MINC=2 MAXC=20 MDVAL= 99.999 VARS=ALL MATRIX=1 "
         "PRINT=(TRAC)"},
        // The larger count is the maximum, from the dialog as from a run file.
        {{"set 1129 V1", "set 1559 70", "set 1344 15", "set 1253 10"},
         "TYPE=PAM DIST=EUCL similarities MINC=15 MAXC=10 MDVAL= 99.999 VARS=V1 MATRIX=70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        if (c.statement.ends_with("MATRIX=70")) matrix_file(rows, "rows.mat");
        std::vector<std::string> lines = {"expect 179"};
        lines.insert(lines.end(), c.script.begin(), c.script.end());
        lines.push_back("press 1");
        const std::size_t from = mark();
        run_dialog(lines);
        EXPECT_EQ(logged(), (std::vector<std::string>{c.statement}));
        const ClusterOptions from_dialog = cluster_options();
        const std::vector<std::string> listing = listing_from(from);
        ASSERT_FALSE(listing.empty());
        const std::size_t replayed = mark();
        replay(c.statement);
        EXPECT_EQ(cluster_options(), from_dialog);
        EXPECT_EQ(listing_from(replayed), listing);
    }
    EXPECT_EQ(cluster_options().min_clusters, 15);
    EXPECT_EQ(cluster_options().max_clusters, 15);
}

TEST_F(ClusterDialogTest, CaseWiseDeletionAndAWeightBlankTheMatrix) {
    write_fixture_r();
    run_dialog({"expect 179", "set 1129 V1-V6", "set 1559 1", "set 1187 4", "press 1241", "press 1"});
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "TYPE=PAM DIST=EUCL similarities MINC=2 MAXC=20 MDVAL= 99.999 VARS=V1-V6 "
                            "DELETE=CASES WT=4"}));
    EXPECT_EQ(cluster_options().deletion, 2);
    EXPECT_TRUE(was_printed(" Missing-data option: CASE-WISE deletion"));
}

TEST_F(ClusterDialogTest, RefusedFieldsAreMarkedInFront) {
    struct Case {
        std::string input;   // terminal lines; an empty line is OK (or pages on)
        std::string marked;  // the field as shown again
    };
    const Case cases[] = {
        {"1129 V1,V2\n1346 9x9\n\n", "?9x9"},
        {"1559 1\n\n", "?"},  // no variables
        {"1129 V1,V2\n1253 x\n\n", "?x"},
        {"1129 V1,V2\n1187 BADW\n\n", "?BADW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Enough Enters to page through the dialog shown again.
        const std::string shown = answer_at_terminal(c.input + "\n\n\n");
        EXPECT_NE(shown.find("[" + c.marked + "]"), std::string::npos) << shown;
        EXPECT_TRUE(core::run_status().CancelFlag);  // the second showing found no answer
    }
}

TEST_F(ClusterDialogTest, RefusedOptionsShowTheDialogAgainAsNew) {
    matrix_file(ten_objects_file());
    // Alpha chosen, then Dissimilarities: refused; the new showing is PAM again.
    const std::string errors =
        run_dialog({"expect 179", "set 1129 V1,V2", "set 1559 1", "press 1275", "press 1351", "press 1",
                    "answer 1", "expect 179", "set 1129 V1,V2", "set 1559 1", "press 1"});
    EXPECT_NE(errors.find("Alpha method method not possible if matrix elements are dissimilarities"),
              std::string::npos)
        << errors;
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "TYPE=PAM DIST=EUCL similarities MINC=2 MAXC=20 MDVAL= 99.999 VARS=V1,V2 MATRIX=1"}));
    EXPECT_EQ(cluster_options().method, kMedoidsMethod);
}

TEST_F(ClusterDialogTest, HelpAndCancel) {
    const std::string shown = run_dialog({"expect 179", "press 1006", "expect 179", "press 2"});
    EXPECT_NE(shown.find("Help: "), std::string::npos) << shown;
    EXPECT_EQ(core::prompt_state().HelpTopic, "CLUSTER");
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(printed().empty());

    // A Job Title left without an answer cancels the command too.
    run_dialog({"expect 179", "press 1283", "expect 122"});  // and nobody answers
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(printed().empty());
}

}  // namespace
}  // namespace kalv::scaling
