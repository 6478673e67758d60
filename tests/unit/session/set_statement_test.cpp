/*
 * Runs SET statements through apply_set_statement and checks what they leave in the shared session
 * settings, the session state and the output window. The fixture resets that shared state before
 * each test and installs a window that records its calls, so a test can tell a setting that was
 * stored from one that also touched the screen. Tests whose outcome depends on the kind of session
 * choose batch or interactive first, as page width and the run file keyword are treated
 * differently in the two.
 */
#include "session/set_statement.h"

#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/output_window.h"
#include "platform/terminal/session_mode.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kalv::session {
namespace {

// An output window that records its colours and clears.
class ColourWindow final : public platform::OutputWindow {
public:
    std::vector<std::pair<int, int>> colours;  // foreground, background per call
    int clears = 0;

    void write_line(std::string_view) override {}
    void write_progress(std::string_view) override {}
    void clear() override { ++clears; }
    void set_colours(int foreground, int background) override {
        colours.emplace_back(foreground, background);
    }
    void set_title(std::string_view) override {}
    int rows() const override { return 30; }
    int columns() const override { return 100; }
};

// Starts each test from fresh settings, with a scratch data directory and a recording window in
// place of the real one.
class SetStatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::run_status() = core::RunStatus{};
        core::session_settings() = core::SessionSettings{};
        // Has to follow the reset of the settings, which would wipe it. It is also why a run file
        // written to the scratch directory is found by its bare name.
        core::session_settings().DataDirectory = scratch_.path();
        core::session_state() = core::SessionState{};
        core::shared_text() = core::SharedTextBuffers{};
        core::option_parser_state() = core::OptionParserState{};
        platform::set_terminal_input_for_testing(false);
        platform::use_dialog_script("");
        core::reset_statement_reader();
        auto window = std::make_unique<ColourWindow>();
        // The raw pointer is taken before ownership moves to the platform, so that tests can still
        // look at the recorded calls.
        window_ = window.get();
        previous_ = platform::set_output_window(std::move(window));
    }
    void TearDown() override {
        // Putting the earlier window back destroys the recording one, so window_ must not be used
        // after this.
        platform::set_output_window(std::move(previous_));
        core::close_statement_unit(core::kMainRunfileUnit);
        // Batch mode is global and would otherwise carry over into the next test.
        core::set_batch_mode(false);
    }

    // A batch run as start-up leaves it, its run file open.
    void batch() {
        core::set_batch_mode(true);
        core::session_settings().PageWidth = 256;
        core::session_settings().PageLength = 32000;
        // With this source a run file named by SET is opened in batch; with the command screen
        // still as the source it is ignored.
        core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    }
    // An interactive session with its window configured.
    void interactive() {
        core::set_batch_mode(false);
        core::session_settings().PageWidth = 100;
        core::session_settings().PageLength = 24;
    }
    // The statement loop blanks the word SET.
    void set(const std::string& keywords) { apply_set_statement("    " + keywords); }

    core::SessionSettings& settings() { return core::session_settings(); }

    ColourWindow* window_ = nullptr;
    std::unique_ptr<platform::OutputWindow> previous_;
    test_support::ScratchDirectory scratch_{"kalv-set"};
};

TEST_F(SetStatementTest, LimitsOnVariablesAndMatrices) {
    struct Case {
        int max_variables;
        const char* statement;
        int expected_variables;
        int expected_dimension;
    };
    // The variable limit is cut to 64000, and the matrix dimension never ends above it: 500 falls
    // to 300 when 300 variables are allowed, while 401 stands under 1000. Lowering the variables
    // to 100 also holds back a dimension of 150 given in the same statement, whichever comes
    // first.
    const Case cases[] = {
        {1000, "MAXV=70000", 64000, 200},
        {1000, "MAXV=100 MAXD=150", 100, 100},
        {1000, "MAXD=150 MAXV=100", 100, 100},  // applied in a fixed order
        {300, "MAXD=500", 300, 300},
        {1000, "MAXD=401", 1000, 401},
        {1000, "MAXC=500", 1000, 200},
    };
    for (const Case& c : cases) {
        // Without this reset the dimension of 401 from the fifth row would still be there in the
        // sixth, which expects the initial 200.
        settings() = core::SessionSettings{};
        settings().MaxVariables = c.max_variables;
        set(c.statement);
        EXPECT_FALSE(core::aborted()) << c.statement;
        EXPECT_EQ(settings().MaxVariables, c.expected_variables) << c.statement;
        EXPECT_EQ(settings().MaxMatrixDimension, c.expected_dimension) << c.statement;
    }
    set("MAXC=500");
    EXPECT_EQ(settings().MaxCases, 500);
    set("MAXC=-1");
    // A negative case limit is stored as given, not clamped as the variable limit is.
    EXPECT_EQ(settings().MaxCases, -1);
}

TEST_F(SetStatementTest, PageWidthInBatchIsClampedWithoutAWindow) {
    batch();
    set("WI=40");
    // In batch the width is held between 80 and 256 and kept in full, with no column taken off.
    EXPECT_EQ(settings().PageWidth, 80);
    EXPECT_EQ(settings().PageLength, 32000);
    set("WI=999");
    EXPECT_EQ(settings().PageWidth, 256);
    set("L=60");
    EXPECT_EQ(settings().PageLength, 60);
    EXPECT_EQ(settings().PageWidth, 256);
    EXPECT_EQ(window_->clears, 0);
}

TEST_F(SetStatementTest, PageWidthInAWindowLeavesAColumnSpare) {
    interactive();
    set("WI=40");
    // The lower limit of 80 is applied first and the spare column taken off afterwards, which
    // gives 79.
    EXPECT_EQ(settings().PageWidth, 79);
    EXPECT_EQ(window_->clears, 1);
    set("WI=132");
    EXPECT_EQ(settings().PageWidth, 131);
    set("WI=132");  // 131 differs from 132: the window is configured again
    EXPECT_EQ(settings().PageWidth, 131);
    EXPECT_EQ(window_->clears, 3);
    set("L=40");
    EXPECT_EQ(settings().PageLength, 40);
    // Setting the length configures the window again from the stored width, and that takes off
    // another column: 131 becomes 130.
    EXPECT_EQ(settings().PageWidth, 130);
}

TEST_F(SetStatementTest, ColoursChangeOnlyWhenGiven) {
    interactive();
    set("FORE=DEFA BACK=DEFA");
    EXPECT_EQ(settings().ForegroundColour, 15);
    EXPECT_EQ(settings().BackgroundColour, 1);
    // The default word keeps the current colour, and since nothing changes the window is not
    // called at all.
    EXPECT_TRUE(window_->colours.empty());
    EXPECT_EQ(window_->clears, 0);

    set("FORE=YELL");
    EXPECT_EQ(settings().ForegroundColour, 14);
    // Both colours go to the window together, so a new foreground is sent with the background
    // already in force.
    EXPECT_EQ(window_->colours, (std::vector<std::pair<int, int>>{{14, 1}}));
    EXPECT_EQ(window_->clears, 0);

    set("BACK=BLAC");
    EXPECT_EQ(settings().BackgroundColour, 0);
    EXPECT_EQ(window_->colours.back(), (std::pair<int, int>{14, 0}));
    // A new background clears the window, whereas the foreground change above did not.
    EXPECT_EQ(window_->clears, 1);

    set("BACK=BLAC FORE=YELLOW");  // no change: nothing is set again
    // YELLOW gives the same colour as YELL, so the statement matches the colours in force and the
    // count stays at two.
    EXPECT_EQ(window_->colours.size(), 2u);
    set("FORE=LTRE");
    EXPECT_EQ(settings().ForegroundColour, 12);
}

TEST_F(SetStatementTest, SwitchesTakeTheirWords) {
    set("TIME=OFF OVER=YES BREA=OFF NAME=LOW");
    EXPECT_FALSE(settings().PrintCommandTime);
    EXPECT_TRUE(settings().OverwriteFiles);
    EXPECT_FALSE(settings().PageBreaks);
    EXPECT_TRUE(settings().LowerCaseNames);

    set("TIME=DEFA OVER=DEFA BREAKS=DEFA NAMES=DEFA");
    // The default word leaves a switch as it stands, so the values expected here are those the
    // first statement set.
    EXPECT_FALSE(settings().PrintCommandTime);
    EXPECT_TRUE(settings().OverwriteFiles);
    EXPECT_FALSE(settings().PageBreaks);
    EXPECT_TRUE(settings().LowerCaseNames);

    set("TIME=ON OVERWRITE=NO BREAKS=ON");
    EXPECT_TRUE(settings().PrintCommandTime);
    EXPECT_FALSE(settings().OverwriteFiles);
    EXPECT_TRUE(settings().PageBreaks);
}

TEST_F(SetStatementTest, DataDirectoryEndsWithASlashAndKeepsItsCase) {
    struct Case {
        const char* statement;
        const char* directory;
    };
    // A slash is added only where the path lacks one. Quotes are dropped but a blank inside them
    // is kept, and a relative path stays relative.
    const Case cases[] = {
        {"DP='/w'", "/w/"},
        {"DP=/Data/Survey/", "/Data/Survey/"},
        {"DP='/my data'", "/my data/"},
        {"DP=work", "work/"},
    };
    for (const Case& c : cases) {
        set(c.statement);
        EXPECT_EQ(settings().DataDirectory, c.directory) << c.statement;
    }
}

TEST_F(SetStatementTest, SettingsFileRecordBeginsWithTheWordSet) {
    // Calls the function directly, because the set helper replaces the word SET with blanks and
    // this form still has it.
    apply_set_statement("SET MAXV=2000 MAXD=300 DP='/w'");
    EXPECT_FALSE(core::aborted());
    EXPECT_EQ(settings().MaxVariables, 2000);
    EXPECT_EQ(settings().MaxMatrixDimension, 300);
    EXPECT_EQ(settings().DataDirectory, "/w/");
}

TEST_F(SetStatementTest, CancelledKeywordErrorChangesNothing) {
    ::testing::internal::CaptureStderr();
    set("MAXV=2000 XYZ=1");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "***** XYZ is not a valid keyword\n      MAXV=2000 XYZ=1\n");
    EXPECT_TRUE(core::aborted());
    // The valid MAXV comes before the bad keyword, yet it is not applied either: the statement
    // takes effect as a whole or not at all.
    EXPECT_EQ(settings().MaxVariables, 1000);
}

TEST_F(SetStatementTest, CorrectedKeywordIsApplied) {
    const std::string path = scratch_.file("dialogs.txt");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is put to use. It replaces the rejected MAXX=50 with MAXD=50, and MAXV comes from
    // the original statement.
    std::ofstream(path) << "expect 123\nset 1081 MAXD=50\npress 1\n";
    platform::use_dialog_script(path);
    set("MAXV=2000 MAXX=50");
    EXPECT_FALSE(core::aborted());
    EXPECT_EQ(settings().MaxVariables, 2000);
    EXPECT_EQ(settings().MaxMatrixDimension, 50);
}

TEST_F(SetStatementTest, RunfileBecomesTheMainRunfile) {
    std::ofstream(scratch_.file("NEXT.RUN")) << "TEST\r\n";
    interactive();
    set("MS=NEXT");
    EXPECT_EQ(core::session_state().StatementSourceUnit, core::kMainRunfileSource);
    // The name is kept as typed, although the file that was opened is NEXT.RUN.
    EXPECT_EQ(core::session_state().RunfileName, "NEXT");
    EXPECT_TRUE(core::statement_unit_open(core::kMainRunfileUnit));
}

TEST_F(SetStatementTest, RunfileOfTheSettingsFileIsIgnoredInBatch) {
    std::ofstream(scratch_.file("NEXT.RUN")) << "TEST\r\n";
    // Start-up applies the settings file before it opens the run file of the command line.
    core::set_batch_mode(true);
    core::session_state().RunfileName = "job.run";
    apply_set_statement("SET MS=NEXT.RUN MAXV=2000");
    EXPECT_EQ(core::session_state().RunfileName, "job.run");
    // The source is still the one a new session state starts with, so the ignored keyword has left
    // no trace.
    EXPECT_EQ(core::session_state().StatementSourceUnit, core::kCommandScreenSource);
    EXPECT_FALSE(core::statement_unit_open(core::kMainRunfileUnit));
    // Only the run file keyword is passed over; the rest of the same record is applied.
    EXPECT_EQ(settings().MaxVariables, 2000);

    // From the batch run file itself it runs.
    batch();
    set("MS=NEXT.RUN");
    EXPECT_EQ(core::session_state().RunfileName, "NEXT.RUN");
    EXPECT_TRUE(core::statement_unit_open(core::kMainRunfileUnit));
}

}  // namespace
}  // namespace kalv::session
