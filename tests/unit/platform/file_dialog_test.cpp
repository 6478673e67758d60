/*
 * Drives the open-file dialog as a user at a text terminal would, and once through a dialog
 * script. The fixture builds a small scratch folder and a request that points at it; choose()
 * queues the keystrokes, runs the dialog while stderr is captured, and returns the chosen path.
 * The tests then compare that path, and often the prompt text, with what the folder's numbering
 * implies.
 */
#include "platform/dialogs/file_dialog.h"

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/terminal_screen.h"
#include "support/scratch_directory.h"
#include "support/terminal_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kalv::platform {
namespace {

namespace fs = std::filesystem;

constexpr FileFilter kDataFiles[] = {{"DATA FILES", "*.DA?;*.POR"}};

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One name for each listing rule: two differ in case, people.por needs the second pattern,
        // notes.txt matches neither, and .hidden.dat fits *.DA? yet stays out of the list.
        for (const char* name : {"b.dat", "A.DAT", "people.por", "notes.txt", ".hidden.dat"})
            std::ofstream(scratch_.file(name)) << "x\n";
        fs::create_directory(scratch_.file("wave2"));
        std::ofstream(scratch_.file("wave2/c.dat")) << "x\n";
        request_.title = "ASSIGN FILES";
        request_.directory = dir_;
        request_.filters = kDataFiles;
    }
    void TearDown() override { set_terminal_size_for_testing(0, 0); }

    // The path chosen with `input` typed, and what the terminal showed.
    std::string choose(const std::string& input, std::string* shown = nullptr) {
        // Typed ahead, because open_file_dialog returns only once it has its answer.
        terminal_.type(input);
        testing::internal::CaptureStderr();
        std::string chosen = open_file_dialog(request_);
        const std::string output = testing::internal::GetCapturedStderr();
        if (shown != nullptr) *shown = output;
        return chosen;
    }

    test_support::ScratchDirectory scratch_{"kalv-browse"};
    // Must stay declared after scratch_, which it refers to. The path ends in a slash, so the
    // tests append names directly.
    const std::string& dir_ = scratch_.path();
    test_support::ScopedTerminalInput terminal_;
    OpenFileRequest request_;
};

TEST_F(FileDialogTest, ListsTheFolderAndTheMatchingFilesNumbered) {
    // The expected text has the entries on one line, so the width is fixed here; TearDown resets
    // it.
    set_terminal_size_for_testing(80, 24);
    std::string shown;
    EXPECT_EQ(choose("\n", &shown), "");  // Enter alone cancels
    EXPECT_EQ(shown, "== ASSIGN FILES ==\n"
                     "DATA FILES (*.DA?;*.POR) in " + dir_ + "\n"
                     "  0 ../  1 wave2/  2 A.DAT  3 b.dat  4 people.por\n"
                     "A number or a name picks a file or opens a folder; Enter or Esc cancels.\n"
                     "file> ");
}

TEST_F(FileDialogTest, TakesANumberOrATypedPath) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"3\n", dir_ + "b.dat"},
        {"a.dat\n", dir_ + "A.DAT"},                 // found without regard to case
        {"1\n1\n", dir_ + "wave2/c.dat"},            // a subfolder, then its file
        {"wave2\n0\n4\n", dir_ + "people.por"},      // a typed folder, then .. back
        {dir_ + "notes.txt\n", dir_ + "notes.txt"},  // any file by its path
        {"\x1b\n", ""},
        {"new.dat\ny\n", dir_ + "new.dat"},          // a new file, when the user agrees
        {"new.dat\nn\n\n", ""},
    };
    // Each call starts again in dir_, and numbers belong to the folder shown: in "1\n1\n" the
    // first 1 opens wave2/, the second picks c.dat there.
    for (const Case& c : cases) EXPECT_EQ(choose(c.input), c.expected) << c.input;
}

TEST_F(FileDialogTest, RefusesAPathThatDoesNotExistWhereItMust) {
    std::string shown;
    // A refusal doesn't end the dialog: it asks again, and 2 picks A.DAT.
    EXPECT_EQ(choose("nowhere/x.dat\n2\n", &shown), dir_ + "A.DAT");
    EXPECT_NE(shown.find("There is no folder " + dir_ + "nowhere/.\n"), std::string::npos) << shown;

    request_.file_must_exist = true;
    // With file_must_exist there is no offer to create new.dat, so the 3 is read as the next
    // choice, not as a yes or no.
    EXPECT_EQ(choose("new.dat\n3\n", &shown), dir_ + "b.dat");
    EXPECT_NE(shown.find("There is no file " + dir_ + "new.dat.\n"), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(scratch_.file("new.dat")));
}

// A dialog script answers the open-file dialog 900 by its name field.
TEST_F(FileDialogTest, AScriptFillsTheNameField) {
    const std::string script = scratch_.file("browse.script");
    // The relative name is taken from the request's folder, as a typed one is.
    std::ofstream(script) << "expect 900\nset 1550 wave2/c.dat\npress OK\n";
    use_dialog_script(script);
    EXPECT_EQ(open_file_dialog(request_), dir_ + "wave2/c.dat");
    use_dialog_script("");
}

}  // namespace
}  // namespace kalv::platform
