// The desktop tests' program: GoogleTest inside one QApplication on Qt's
// offscreen platform, with a screen of a desktop's size.
#include <QApplication>

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/files/file_assignment.h"
#include "platform/desktop/desktop.h"
#include "platform/os/files.h"
#include "support/offscreen_screen.h"

namespace {

// Every test starts as ctest starts it alone, whatever ran before it in this
// process and wherever the program was started: in the program's folder,
// where the help pages are (a session's program directory is blank after
// reset_session), and with no file assigned (a session keeps its
// assignments, and the next test's Assign Files would show the last one's).
class FreshStart final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        const std::string folder = kalv::platform::program_directory();
        EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
        kalv::core::clear_file_assignments();
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    kalv::test_support::use_offscreen_screen(1280, 800);
    kalv::test_support::quiet_offscreen_notes();
    QApplication application(argc, argv);
    // As kalvenstat's main does: sessions that ask for the window get it.
    kalv::platform::desktop::offer_window();
    return RUN_ALL_TESTS();
}
