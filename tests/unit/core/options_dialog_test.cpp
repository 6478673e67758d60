// The options-dialog loop: OK takes the answers, a refusal shows the dialog
// again, Help and Cancel, and a DONE button that ends a list of requests.
#include "core/dialogs/options_dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "core/dialogs/prompt_state.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"
#include "resources/dialog_definition.h"
#include "support/scratch_directory.h"

namespace kalv::core {
namespace {

using resources::ControlKind;

constexpr int kField = 1129;
constexpr int kDone = 1563;

constexpr std::array kControls = {
    resources::ControlDefinition{kField, ControlKind::Edit, "Variables", ""},
    resources::ControlDefinition{kDone, ControlKind::Button, "DONE", ""},
    resources::ControlDefinition{1006, ControlKind::Button, "Help", ""},
    resources::ControlDefinition{platform::kOk, ControlKind::Button, "OK", ""},
    resources::ControlDefinition{platform::kCancel, ControlKind::Button, "Cancel", ""},
};
constexpr resources::DialogDefinition kOptionsDialog = {9103, "Options", kControls};

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        run_status() = RunStatus{};
        prompt_state() = PromptState{};
        session_settings() = SessionSettings{};
        session_state() = SessionState{};
        session_state().CurrentCommandName = "TABLES";
        set_batch_mode(false);
        platform::set_terminal_input_for_testing(false);
        platform::register_dialog_for_testing(kOptionsDialog);
    }
    void TearDown() override { platform::use_dialog_script(""); }

    void script(const std::string& lines) {
        const std::string path = scratch_.file("dialogs.txt");
        std::ofstream(path) << lines;
        platform::use_dialog_script(path);
    }

    // Runs the loop with a DONE button (0: none); the answers are refused
    // while the field is empty, and every reading is counted.
    OptionsDialogResult run(int done_button, OtherExitCodes other = OtherExitCodes::ShowAgain) {
        platform::Dialog dialog(kOptionsDialog.number);
        return show_options_dialog(dialog, "TABLES", other, [this](platform::Dialog& box) {
            ++readings_;
            return !box.text(kField).empty();
        }, done_button);
    }

    int readings_ = 0;
    test_support::ScratchDirectory scratch_{"kalv-options-dialog"};
};

TEST_F(OptionsDialogTest, DoneEndsTheListWithoutReadingTheShowing) {
    script("expect 9103\nset 1129 V1\npress 1563\n");
    EXPECT_EQ(run(kDone), OptionsDialogResult::Done);
    EXPECT_EQ(readings_, 0);
    EXPECT_FALSE(aborted());
    EXPECT_FALSE(run_status().CancelFlag);

    // Even where other buttons cancel, DONE is no cancel.
    script("expect 9103\npress 1563\n");
    EXPECT_EQ(run(kDone, OtherExitCodes::Cancel), OptionsDialogResult::Done);
    EXPECT_FALSE(aborted());
}

TEST_F(OptionsDialogTest, OkReadsUntilTheAnswersAreTaken) {
    script("expect 9103\npress 1\nexpect 9103\nset 1129 V1\npress 1\n");
    EXPECT_EQ(run(kDone), OptionsDialogResult::Ok);
    EXPECT_EQ(readings_, 2);
    EXPECT_FALSE(aborted());
}

TEST_F(OptionsDialogTest, HelpShowsTheTopicAndTheDialogAgain) {
    script("expect 9103\npress 1006\nexpect 9103\nset 1129 V1\npress 1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(kDone), OptionsDialogResult::Ok);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(prompt_state().HelpTopic, "TABLES");
    EXPECT_EQ(readings_, 1);
}

TEST_F(OptionsDialogTest, CancelSetsBothFlags) {
    script("expect 9103\nset 1129 V1\npress 2\n");
    EXPECT_EQ(run(kDone), OptionsDialogResult::Cancelled);
    EXPECT_EQ(readings_, 0);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(run_status().CancelFlag);
}

TEST_F(OptionsDialogTest, WithoutADoneButtonItsCodeIsAnyOtherCode) {
    // The callers without DONE: another exit code shows the dialog again or cancels.
    script("expect 9103\npress 1563\nexpect 9103\nset 1129 V1\npress 1\n");
    EXPECT_EQ(run(0), OptionsDialogResult::Ok);
    EXPECT_EQ(readings_, 1);

    script("expect 9103\npress 1563\n");
    platform::Dialog dialog(kOptionsDialog.number);
    EXPECT_FALSE(show_options_dialog(dialog, "TABLES", OtherExitCodes::Cancel,
                                     [](platform::Dialog&) { return true; }));
    EXPECT_TRUE(run_status().CancelFlag);
}

TEST_F(OptionsDialogTest, FieldTextIsTrimmedAndCutToTheStatementsField) {
    platform::Dialog dialog(kOptionsDialog.number);
    dialog.set_text(kField, "  V1-V3   V7  ");
    EXPECT_EQ(field_text(dialog, kField), "V1-V3   V7");
    // Only the first characters count; blanks left at the cut go too.
    EXPECT_EQ(field_text(dialog, kField, 8), "V1-V3");
    EXPECT_EQ(field_text(dialog, kField, 0), "");
    EXPECT_EQ(field_text(dialog, kField, 99), "V1-V3   V7");
    // A refusal marks the trimmed text once.
    EXPECT_FALSE(refuse_field(dialog, kField));
    EXPECT_FALSE(refuse_field(dialog, kField));
    EXPECT_EQ(dialog.text(kField), "?V1-V3   V7");
}

}  // namespace
}  // namespace kalv::core
