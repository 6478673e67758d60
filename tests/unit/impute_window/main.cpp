// impute's window tests: GoogleTest inside one application, the program's
// own, on Qt's offscreen platform, so that no test needs a display.
#include <QApplication>

#include <gtest/gtest.h>

#include "impute/window/shell_window.h"

#include "support/offscreen_screen.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    kalv::test_support::use_offscreen_screen(1280, 800);
    kalv::test_support::quiet_offscreen_notes();
    impute::window::ShellApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
