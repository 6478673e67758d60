// Which form an interactive session takes at start-up: the desktop window or
// the terminal.
#include "session/startup.h"

#include "core/listing/listing.h"
#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/dialogs/window_backend.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace kalv::session {
namespace {

// A window that answers nothing: only its opening matters here.
class StandInWindow final : public platform::WindowBackend {
public:
    // Cancel is the answer that accepts nothing, so a session that did bring up a dialog here
    // would not go on as if a user had filled it in.
    int show_dialog(platform::DialogDriver&) override { return platform::kCancel; }
    int message_box(std::string_view, std::string_view, platform::BoxIcon, platform::BoxButtons) override {
        return platform::kOk;
    }
    void beep() override {}
    std::string choose_file(const platform::FileChoice&) override { return {}; }
    void view_text_file(const std::string&, std::string_view, platform::ListingPageStarts) override {}
};

// The string reference is left untouched and the result is not null, so opening the window cannot
// be what fails: a row that ends without a window was decided by start_session.
std::unique_ptr<platform::WindowBackend> open_stand_in(std::string&) { return std::make_unique<StandInWindow>(); }

// These fragments serve both as plain text for find() and as the front of a regular expression in
// EXPECT_EXIT, so keep characters such as brackets, dots and stars out of them.
constexpr const char* kNoWindowBuilt = "this build has no window";
constexpr const char* kNoDisplay = "no display for the window";
constexpr const char* kShownNowhere = "names a platform that shows the window nowhere";

TEST(StartupWindow, AnInteractiveSessionOpensTheWindowOnADesktopOnly) {
    // One row is one start of the program. The trace in the loop names a variable when its pointer
    // is not null, so a failing row can be told from its neighbours by its arguments and its
    // environment.
    struct Case {
        std::vector<const char*> arguments;
        const char* display;     // DISPLAY
        const char* wayland;     // WAYLAND_DISPLAY
        const char* platform;    // QT_QPA_PLATFORM
        bool script;             // KALV_DIALOG_SCRIPT names a script
        bool built;              // the program has a window
        bool window;             // expected: the window opens
        const char* says;        // expected on standard error, once; nullptr: nothing
    };
    // Rows are best read in pairs. DISPLAY=:0 with offscreen stays in the terminal and says why,
    // while the same row with --window opens the window in silence. A dialog script or a run file
    // outranks --window: both rows that combine them expect no window.
    const Case cases[] = {
        {{}, ":0", nullptr, nullptr, false, true, true, nullptr},
        {{}, nullptr, "wayland-0", nullptr, false, true, true, nullptr},
        {{}, nullptr, nullptr, nullptr, false, true, false, nullptr},
        {{}, nullptr, nullptr, "offscreen", false, true, false, nullptr},   // no desktop: the terminal
        {{"--terminal"}, ":0", nullptr, nullptr, false, true, false, nullptr},
        {{"--window"}, nullptr, nullptr, "offscreen", false, true, true, nullptr},
        {{"--window"}, nullptr, nullptr, nullptr, false, true, false, kNoDisplay},
        // A display beside a platform that shows the window nowhere (a
        // container's, CI's) is no desktop, unless --window asks for it.
        {{}, ":0", nullptr, "offscreen", false, true, false, kShownNowhere},
        {{}, ":0", nullptr, "minimal", false, true, false, kShownNowhere},
        {{}, nullptr, "wayland-0", "offscreen:configfile=/tmp/screen.json", false, true, false, kShownNowhere},
        {{"--window"}, ":0", nullptr, "offscreen", false, true, true, nullptr},
        {{}, ":0", nullptr, "xcb", false, true, true, nullptr},
        {{}, ":0", nullptr, "xcb;offscreen", false, true, true, nullptr},
        {{}, ":0", nullptr, nullptr, true, true, false, nullptr},
        {{"--window"}, ":0", nullptr, nullptr, true, true, false, nullptr},
        {{"job.run"}, ":0", nullptr, nullptr, false, true, false, nullptr},
        {{"--window", "job.run"}, ":0", nullptr, nullptr, false, true, false, nullptr},
        {{}, ":0", nullptr, nullptr, false, false, false, kNoWindowBuilt},
        {{}, nullptr, nullptr, nullptr, false, false, false, kNoWindowBuilt},
        {{"--terminal"}, ":0", nullptr, nullptr, false, false, false, nullptr},
    };
    // job.run holds just QUIT, so the batch rows end by themselves. script.txt is empty but has to
    // exist, because the script rows name it.
    test_support::ScratchDirectory scratch("kalv-startup");
    std::ofstream(scratch.file("job.run")) << "QUIT\n";
    std::ofstream(scratch.file("script.txt")) << "";
    // The rows name job.run without a directory, so the process has to stand in the scratch
    // directory. The working directory belongs to the whole process, hence the way back is kept
    // for the end.
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    for (const Case& c : cases) {
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" ") + argument;
        SCOPED_TRACE("kalvenstat" + shown + (c.display ? " DISPLAY" : "") + (c.wayland ? " WAYLAND_DISPLAY" : "") +
                     (c.platform ? " QT_QPA_PLATFORM" : "") + (c.script ? " script" : "") +
                     (c.built ? "" : " (built without the window)"));
        // Rows share one process, so what the row before left in the session must go before this
        // row sets up its own environment, script and factory. All of these have to be in place
        // before start_session is called.
        test_support::reset_session();
        // These three live until the end of the loop body, and the continue further down ends them
        // too, so each row has its own set.
        const test_support::ScopedEnvironment display("DISPLAY", c.display);
        const test_support::ScopedEnvironment wayland("WAYLAND_DISPLAY", c.wayland);
        const test_support::ScopedEnvironment platform_name("QT_QPA_PLATFORM", c.platform);
        platform::use_dialog_script(c.script ? scratch.file("script.txt") : "");
        platform::offer_window_factory(c.built ? open_stand_in : nullptr);

        // Built in the shape main() receives: program name, arguments, then a null pointer that
        // the count leaves out. For --window job.run the vector has four entries and the count is
        // 3. The casts drop const from string literals, so nothing may write through these
        // pointers.
        std::vector<char*> argv{const_cast<char*>("kalvenstat")};
        for (const char* argument : c.arguments) argv.push_back(const_cast<char*>(argument));
        argv.push_back(nullptr);
        // The test has no terminal: a session left without a window has
        // nothing to show its Command Screen on and ends with code 3.
        const bool batch = std::find(c.arguments.begin(), c.arguments.end(), std::string_view("job.run")) !=
                           c.arguments.end();
        // Rows with neither a window, a script nor a run file end the process inside
        // start_session, so they have to run as death tests.
        if (!c.window && !c.script && !batch) {
            // For --window without a display the pattern becomes "no display for the window.*there
            // is no terminal for the Command Screen": the reason has to come before the final
            // message.
            const std::string says = c.built && c.says != nullptr ? c.says : "";
            EXPECT_EXIT(start_session(static_cast<int>(argv.size()) - 1, argv.data()), testing::ExitedWithCode(3),
                        says + ".*there is no terminal for the Command Screen");
            // The session ran in the death test's child, and its changes to memory ended there.
            // The checks further down look at this process and would have nothing to examine.
            platform::close_window();
            continue;
        }
        testing::internal::CaptureStderr();
        // Reached by the rows that open the window, play a script or run job.run. Here
        // start_session is expected to return, so its effects can be examined directly.
        start_session(static_cast<int>(argv.size()) - 1, argv.data());
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_EQ(platform::window_backend() != nullptr, c.window);
        if (c.says == nullptr) {
            // The whole capture must be empty, so even a message that this table does not know
            // fails the row.
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "said more than once: " << said;
        }
        platform::close_window();
        // The batch rows use the main unit for job.run. Closing it and resetting the reader lets
        // the next row start from an unread file.
        core::close_statement_unit(core::kMainRunfileSource);
        core::reset_statement_reader();
    }
    // The factory and the script are process-wide settings, so they are put back for the tests
    // that run after this one in the same program.
    platform::offer_window_factory(nullptr);
    platform::use_dialog_script("");
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

}  // namespace
}  // namespace kalv::session
