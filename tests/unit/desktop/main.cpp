// The desktop tests' program: GoogleTest inside one QApplication on Qt's
// offscreen platform, with a screen of a desktop's size.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"
#include "support/offscreen_screen.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    kalv::test_support::use_offscreen_screen(1280, 800);
    kalv::test_support::quiet_offscreen_notes();
    QApplication application(argc, argv);
    // As kalvenstat's main does: sessions that ask for the window get it.
    kalv::platform::desktop::offer_window();
    return RUN_ALL_TESTS();
}
