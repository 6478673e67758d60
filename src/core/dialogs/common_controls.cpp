/*
 * Carries out what the controls shared by the Command Screen, the Assign Files dialogs and other
 * dialogs do. One callback picks the action by control number: fixed controls first, then the
 * browse buttons of the file rows, then the buttons that just end the screen. Results go into the
 * dialog's fields or into shared session state, and a dialog's exit code tells its caller how it
 * ended. Cancels deeper down come back through AbortFlag, so the callbacks that can meet one clear
 * it first.
 */
#include "core/dialogs/common_controls.h"

#include <string>
#include <string_view>

#include "core/dialogs/assign_files.h"
#include "core/dialogs/help.h"
#include "core/dialogs/prompt_state.h"
#include "core/dialogs/prompts.h"
#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/group_definitions.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "resources/commands.h"
#include "resources/common_controls.h"
#include "resources/core_controls.h"
#include "resources/session_controls.h"

namespace kalv::core {
namespace {

using namespace resources::common;

// Differs from the dialogs' OK (1) and Cancel (2), so a caller can tell a cancelled filter from
// either.
constexpr int kFilterCancelledExit = 3;

using resources::assign_files::FileRow;
using resources::assign_files::kFileRows;
// Counted from 1, as the row_number given to browse_row is.
constexpr int kDictionaryRowOfDictionary = 2;

// The Command Screen.
using namespace resources::command_screen;
using resources::preferences::kPreferencesHelpButton;
using resources::preferences::kPreferencesHelpDialog;
constexpr std::size_t kCommandListLength = 32;

// Buttons that end the Command Screen with an exit code of their own.
struct EndingButton {
    int control;
    int exit_code;
};
// A button listed here needs no case in the switch of handle_common_dialog_controls, which looks
// through this table last.
constexpr EndingButton kEndingButtons[] = {
    {kSaveButton, kSaveExit},           {kPreferencesButton, kPreferencesExit},
    {kImportButton, kImportExit},       {kManualButton, kManualExit},
    {kDataEntryButton, kDataEntryExit}, {kDecisionTreeButton, kDecisionTreeExit},
};

constexpr std::string_view kRepetitionExamples =
    "A REPETITION or GROUP statement defines multiple analyses for up to 25 categories in the "
    "format: Vn=list1[$name1]/list2$name2/... A case not belonging to any repetition is "
    "eliminated. Use \"?\" to browse for variables. If names are omitted, sequential numbers are "
    "used to label the groups.\n"
    "\n"
    "Examples:\n"
    "V3=1$One/2$Two\n"
    "V2=0$0/1$1\n"
    "V5=1$Small car/2$Large car";

constexpr std::string_view kCsvOutputMessage =
    "Can't use CSV file here. If you want a CSV file, let output go to the screen and save it at "
    "end of the run.";

// Mode 1 is used for the filter buttons and 0 for the job title. Both callers clear AbortFlag
// beforehand, so an abort found here comes from this reading and not from an earlier step.
void read_filter(platform::Dialog& dialog, int mode) {
    read_filter_and_title(mode);
    if (aborted()) dialog.end(kFilterCancelledExit);
}

void put_browsed_file(platform::Dialog& dialog, int field) {
    // A blank result leaves the field's present text alone.
    const std::string chosen = browse_for_file();
    if (!trim(chosen).empty()) dialog.set_text(field, chosen);
}

void browse_row(platform::Dialog& dialog, const FileRow& row, int row_number) {
    const std::string text = dialog.text(row.label);
    std::string_view label = std::string_view(text).substr(0, kUnitNameLength);
    // The same cut as row_unit makes in the Assign Files dialogs, so "DATA (optional)" picks the
    // filter for "DATA".
    label = label.substr(0, label.find('('));
    choose_file_filter(trim(label));
    // Must follow choose_file_filter and come before the browsing, so that this choice is the one
    // in force.
    if (row_number == kDictionaryRowOfDictionary && trim(dialog.text(kCommandList)) == "DICTIONARY")
        prompt_state().ChosenFileFilter = 1;
    put_browsed_file(dialog, row.field);
}

void choose_command(platform::Dialog& dialog) {
    // The view points into a temporary that lives until the end of this statement, so the text is
    // copied into a string here.
    const std::string text(trim(std::string_view(dialog.text(kCommandList)).substr(0, kCommandListLength)));
    // Compared as listed, before the upper-casing; this entry is a help page and not a command, so
    // the list is blanked again.
    if (text == "Guide to Commands") {
        show_help_topic("GUIDE");
        dialog.set_text(kCommandList, "");
        return;
    }
    const std::string name = to_upper(text);
    const int index = resources::command_number(name);
    // Text that names no command changes nothing, and the run file stays chosen.
    if (index == 0) return;
    // A command and a run file exclude each other; choosing a run file blanks the command list in
    // the same way.
    dialog.set_text(kRunfileList, "");
    // The returned button is not used: plain Cancel in Assign Files leaves the Command Screen
    // open, and only an aborted assignment ends it.
    show_assign_files(index);
    // A cancelled assignment ends the screen, but must not read as its Cancel (QUIT).
    if (aborted()) dialog.end(kCommandList);
}

void take_output_file(platform::Dialog& dialog) {
    const std::string typed(trim(dialog.text(kOutputFileList)));
    std::string& output = session_state().PrintOutputFileName;
    // "/tmp/run.lst" is taken as typed, while "run.lst" gets the data directory in front.
    output = typed.starts_with('/') ? typed : session_settings().DataDirectory + typed;
    if (to_upper(typed).ends_with(".CSV")) {
        platform::message_box("Error", kCsvOutputMessage, platform::BoxIcon::Error,
                              platform::BoxButtons::Ok);
        // Both the stored name and the field are blanked, and the early return leaves the screen
        // and file radio buttons as they were.
        output.clear();
        dialog.set_text(kOutputFileList, "");
        return;
    }
    dialog.set_checked(kFileRadio, true);
    dialog.set_checked(kScreenRadio, false);
}

}  // namespace

void handle_filter_and_title_control(platform::Dialog& dialog, int /*control*/,
                                     platform::DialogEvent event) {
    // Merely entering a control is not a use of it, and must not reset the shared state below.
    if (event == platform::DialogEvent::Focused) return;
    run_status().AbortFlag = false;
    shared_text().FileNameText.clear();
    read_filter(dialog, 1);
}

void handle_common_dialog_controls(platform::Dialog& dialog, int control,
                                   platform::DialogEvent event) {
    if (event == platform::DialogEvent::Focused) return;
    run_status().AbortFlag = false;
    shared_text().FileNameText.clear();
    // These cases are tried before the tables further down, so a control number used here never
    // reaches the file rows or the ending buttons.
    switch (control) {
        case kFilterButton: read_filter(dialog, 1); return;
        case kJobTitleButton: read_filter(dialog, 0); return;
        case kUsePreviousFilterButton:
            dialog.set_text(kFilterField, shared_text().FilterText);
            return;
        case kUsePreviousRepetitionButton:
            dialog.set_text(kRepetitionField, group_definition_state().RepetitionStatementText);
            return;
        case kRepetitionExamplesButton:
            platform::message_box("Repetition statement", kRepetitionExamples,
                                  platform::BoxIcon::Information, platform::BoxButtons::Ok);
            return;
        case kFileBrowseButton: put_browsed_file(dialog, kFileNameField); return;
        case kHelpButton: show_help_topic("Introduction"); return;
        case kCommandList: choose_command(dialog); return;
        case kRunfileList: dialog.set_text(kCommandList, ""); return;
        case kBrowseButton:
            // The filter has to be set before put_browsed_file, which opens the browsing at once.
            choose_file_filter(".RUN");
            put_browsed_file(dialog, kRunfileList);
            return;
        case kOutputFileList: take_output_file(dialog); return;
        case kViewButton:
            // The screen gets its exit code before the View File box runs. The box's own button is
            // ignored, since a cancel there shows as a blank AuxFileNameText.
            dialog.end(kViewButton);
            show_view_file_box();
            return;
        case kPreferencesHelpButton: {
            platform::Dialog explanation(kPreferencesHelpDialog);
            explanation.show();
            return;
        }
        default: break;
    }
    for (int r = 0; r < static_cast<int>(std::size(kFileRows)); ++r) {
        if (control == kFileRows[r].browse) {
            // Rows are counted from 0 in the table and from 1 in browse_row.
            browse_row(dialog, kFileRows[r], r + 1);
            return;
        }
    }
    for (const EndingButton& button : kEndingButtons) {
        if (control == button.control) {
            dialog.end(button.exit_code);
            return;
        }
    }
}

// Keeps input from a stored matrix apart from input computed from cases. Touching the weight, the
// recode or the missing-data choice blanks the matrix number, and touching the matrix number
// blanks weight and recode; the two radio buttons keep their setting.
void clear_conflicting_input_fields(platform::Dialog& dialog, int control,
                                    platform::DialogEvent event) {
    if (event == platform::DialogEvent::Focused) return;
    if (control == kWeightField || control == kRecodeField || control == kCasewiseRadio ||
        control == kPairwiseRadio) {
        dialog.set_text(kMatrixNumberField, "");
    } else if (control == kMatrixNumberField) {
        dialog.set_text(kWeightField, "");
        dialog.set_text(kRecodeField, "");
    }
}

}  // namespace kalv::core
