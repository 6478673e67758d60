#include "core/dialogs/common_controls.h"

#include <string>
#include <string_view>

#include "core/dialogs/assign_files.h"
#include "core/dialogs/control_numbers.h"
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

namespace kalv::core {
namespace {

using namespace controls;

constexpr int kFilterCancelledExit = 3;

// File-name boxes.
constexpr int kFileBrowseButton = 1549;
constexpr int kFileNameField = 1550;

// Rows of Assign Files: label, file field, Browse.
struct RowControls {
    int label;
    int field;
    int browse;
};
constexpr RowControls kAssignFilesRows[] = {
    {1062, 1115, 1540}, {1063, 1061, 1547}, {1064, 1065, 1548},
    {1066, 1067, 1551}, {1070, 1069, 1552}, {1068, 1071, 1553},
};
constexpr int kDictionaryRowOfDictionary = 2;

// The Command Screen.
constexpr int kCommandList = 1072;
constexpr int kRunfileList = 1646;
constexpr int kRunfileBrowseButton = 1558;
constexpr int kOutputFileField = 1057;
constexpr int kScreenRadio = 1054;
constexpr int kFileRadio = 1056;
constexpr int kViewOutputButton = 1127;
constexpr int kPreferencesHelpButton = 1119;
constexpr int kPreferencesHelpDialog = 136;
constexpr std::size_t kCommandListLength = 32;

// Buttons that end the Command Screen with an exit code of their own.
struct EndingButton {
    int control;
    int exit_code;
};
constexpr EndingButton kEndingButtons[] = {
    {1135, 993}, {1045, 998}, {1172, 994}, {1154, 995}, {1147, 996}, {1148, 997},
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

void read_filter(platform::Dialog& dialog, int mode) {
    read_filter_and_title(mode);
    if (aborted()) dialog.end(kFilterCancelledExit);
}

void put_browsed_file(platform::Dialog& dialog, int field) {
    const std::string chosen = browse_for_file();
    if (!trim(chosen).empty()) dialog.set_text(field, chosen);
}

void browse_row(platform::Dialog& dialog, const RowControls& row, int row_number) {
    const std::string text = dialog.text(row.label);
    std::string_view label = std::string_view(text).substr(0, kUnitNameLength);
    label = label.substr(0, label.find('('));
    choose_file_filter(trim(label));
    if (row_number == kDictionaryRowOfDictionary && trim(dialog.text(kCommandList)) == "DICTIONARY")
        prompt_state().ChosenFileFilter = 1;
    put_browsed_file(dialog, row.field);
}

void choose_command(platform::Dialog& dialog) {
    const std::string text(trim(std::string_view(dialog.text(kCommandList)).substr(0, kCommandListLength)));
    if (text == "Guide to Commands") {
        show_help_topic("GUIDE");
        dialog.set_text(kCommandList, "");
        return;
    }
    const std::string name = to_upper(text);
    const int index = resources::command_number(name);
    if (index == 0) return;
    dialog.set_text(kRunfileList, "");
    show_assign_files(index);
    // A cancelled assignment ends the screen, but must not read as its Cancel (QUIT).
    if (aborted()) dialog.end(kCommandList);
}

void take_output_file(platform::Dialog& dialog) {
    const std::string typed(trim(dialog.text(kOutputFileField)));
    std::string& output = session_state().PrintOutputFileName;
    output = typed.starts_with('/') ? typed : session_settings().DataDirectory + typed;
    if (to_upper(typed).ends_with(".CSV")) {
        platform::message_box("Error", kCsvOutputMessage, platform::BoxIcon::Error,
                              platform::BoxButtons::Ok);
        output.clear();
        dialog.set_text(kOutputFileField, "");
        return;
    }
    dialog.set_checked(kFileRadio, true);
    dialog.set_checked(kScreenRadio, false);
}

}  // namespace

void handle_filter_and_title_control(platform::Dialog& dialog, int /*control*/,
                                     platform::DialogEvent event) {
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
        case kRunfileBrowseButton:
            choose_file_filter(".RUN");
            put_browsed_file(dialog, kRunfileList);
            return;
        case kOutputFileField: take_output_file(dialog); return;
        case kViewOutputButton:
            dialog.end(kViewOutputButton);
            show_view_file_box();
            return;
        case kPreferencesHelpButton: {
            platform::Dialog explanation(kPreferencesHelpDialog);
            explanation.show();
            return;
        }
        default: break;
    }
    for (int r = 0; r < static_cast<int>(std::size(kAssignFilesRows)); ++r) {
        if (control == kAssignFilesRows[r].browse) {
            browse_row(dialog, kAssignFilesRows[r], r + 1);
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
