#include "session/preferences.h"

#include "core/listing/listing.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"
#include "platform/os/output_file.h"
#include "resources/session_controls.h"
#include "session/startup.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kalv::session {
namespace {

using namespace resources::preferences;

// Below this width some listings do not fit on the screen.
constexpr int kCautionWidth = 135;
// Longer numbers than this do not fit a setting.
constexpr size_t kMaxDigits = 9;
// The settings file's first record is read from at most this many bytes.
constexpr size_t kSettingsReadLimit = 64 * 1024;

// The palette in colour-index order; SET takes the first four letters.
constexpr std::array<std::string_view, 16> kColourNames = {
    "BLACK", "BLUE",   "GREEN",  "CYAN",    "RED",    "MAGENTA",   "BROWN",  "WHITE",
    "GRAY",  "LTBLUE", "LTGREEN", "LTCYAN", "LTRED",  "LTMAGENTA", "YELLOW", "BWHITE",
};

// One integer field of the dialog and its SET keyword.
struct NumberField {
    int control;
    std::string_view keyword;
    std::string_view caption;
};

// In the order the SET statement lists them.
constexpr std::array<NumberField, 5> kNumberFields = {{
    {kMaxVariablesField, "MAXV", "Maximum number of variables"},
    {kMaxCasesField, "MAXC", "Maximum number of cases"},
    {kMaxMatrixField, "MAXD", "Maximum matrix dimension"},
    {kPageLengthField, "L", "Lines per page"},
    {kPageWidthField, "WI", "Columns per line"},
}};

std::string settings_file_path() {
    return platform::resolve_existing_path(core::session_state().ProgramDirectory + kSettingsFileName);
}

// An optional minus sign and at most nine digits.
bool is_whole_number(std::string_view text) {
    const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    if (digits.empty() || digits.size() > kMaxDigits) return false;
    return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string least_width(int value) { return core::format_int(value, 0); }

void fill_colours(platform::Dialog& dialog, int control, int colour) {
    dialog.set_items(control, std::vector<std::string>(kColourNames.begin(), kColourNames.end()));
    if (colour >= 0 && colour < static_cast<int>(kColourNames.size()))
        dialog.set_selection(control, {colour});
}

void fill_preferences(platform::Dialog& dialog) {
    const core::SessionSettings& settings = core::session_settings();
    dialog.set_text(kPreferencesDirectoryField, settings.DataDirectory);
    dialog.set_text(kMaxVariablesField, least_width(settings.MaxVariables));
    dialog.set_text(kMaxCasesField, settings.MaxCases == -1 ? "" : least_width(settings.MaxCases));
    dialog.set_text(kMaxMatrixField, least_width(settings.MaxMatrixDimension));
    dialog.set_text(kPageLengthField, least_width(settings.PageLength));
    dialog.set_text(kPageWidthField, least_width(settings.PageWidth));
    dialog.set_checked(kTimeBox, settings.PrintCommandTime);
    dialog.set_checked(kOverwriteBox, settings.OverwriteFiles);
    dialog.set_checked(kLowerCaseBox, settings.LowerCaseNames);
    dialog.set_checked(kPageBreaksBox, settings.PageBreaks);
    fill_colours(dialog, kForegroundCombo, settings.ForegroundColour);
    fill_colours(dialog, kBackgroundCombo, settings.BackgroundColour);
    dialog.set_checked(kMakeDefaultBox, false);
}

// The first field that is not a whole number; nullptr when all are.
const NumberField* refused_field(const platform::Dialog& dialog) {
    for (const NumberField& field : kNumberFields) {
        const std::string typed = dialog.text(field.control);
        const std::string_view text = core::trim(typed);
        if (!text.empty() && !is_whole_number(text)) return &field;
    }
    return nullptr;
}

// FORE= or BACK= with the first four letters of the colour chosen; empty
// when the combo holds no colour.
std::string colour_item(const platform::Dialog& dialog, int control, std::string_view keyword) {
    const std::string name = core::to_upper(core::trim(dialog.text(control)));
    for (std::string_view colour : kColourNames)
        if (colour == name) return std::string(keyword) + "=" + std::string(colour.substr(0, 4));
    return {};
}

// The statement, item by item: a blank field leaves its keyword out, except
// that a blank maximum of cases means no limit.
std::string build_statement(const platform::Dialog& dialog, bool keep_width) {
    const core::SessionSettings& settings = core::session_settings();
    std::string statement = "SET";
    const auto add = [&statement](const std::string& item) {
        if (!item.empty()) statement += " " + item;
    };
    for (const NumberField& field : kNumberFields) {
        std::string value(core::trim(dialog.text(field.control)));
        if (field.control == kMaxCasesField && value.empty()) value = "-1";
        if (field.control == kPageWidthField && !keep_width) continue;
        if (!value.empty()) add(std::string(field.keyword) + "=" + value);
        if (field.control == kMaxVariablesField) {
            add(colour_item(dialog, kForegroundCombo, "FORE"));
            add(colour_item(dialog, kBackgroundCombo, "BACK"));
        }
    }
    add(settings.PrintCommandTime ? "TIME=ON" : "TIME=OFF");
    add(settings.PageBreaks ? "BREA=ON" : "BREA=OFF");
    if (settings.LowerCaseNames) add("NAME=LOW");
    return statement;
}

// The one record of the settings file, which stays read-only between saves.
// It is written like every output: beside the file, which it replaces only
// when all of it is on the disk (a link at the name is replaced, never
// written through); a failure is said and the earlier file stays.
void write_settings_record(const std::string& record) {
    const std::string path = settings_file_path();
    platform::StagedFile settings;
    if (settings.open(path)) {
        settings.write(record);
        settings.write("\r\n");
        settings.make_read_only();
        if (settings.commit()) return;
    }
    platform::message_box("Error", "Settings not saved: " + core::io_error_text(settings.error(), path),
                          platform::BoxIcon::Error, platform::BoxButtons::Ok);
}

std::string with_data_directory_setting(std::string record) {
    const std::string& directory = core::session_settings().DataDirectory;
    if (!directory.empty()) record += " DP='" + directory + "'";
    return record;
}

}  // namespace

std::string show_preferences() {
    for (;;) {
        platform::Dialog dialog(kPreferencesDialog);
        fill_preferences(dialog);
        dialog.on(kPreferencesHelpButton, [](platform::Dialog&, int, platform::DialogEvent) {
            platform::Dialog help(kPreferencesHelpDialog);
            help.show();
        });
        dialog.on(platform::kOk, [](platform::Dialog& shown, int, platform::DialogEvent) {
            if (const NumberField* field = refused_field(shown)) {
                platform::message_box("Error",
                                      std::string(field->caption) +
                                          " must be a whole number of at most 9 digits.",
                                      platform::BoxIcon::Warning, platform::BoxButtons::Ok);
                return;
            }
            shown.end(platform::kOk);
        });
        if (dialog.show() != platform::kOk) return {};

        core::SessionSettings& settings = core::session_settings();
        settings.DataDirectory = std::string(core::trim(dialog.text(kPreferencesDirectoryField)));
        if (check_data_directory() != 0) continue;

        bool keep_width = true;
        const std::string typed_width = dialog.text(kPageWidthField);
        const std::string_view width = core::trim(typed_width);
        if (!width.empty() && std::stoi(std::string(width)) < kCautionWidth) {
            constexpr const char* kCaution =
                "If you set columns less than 135 some command output might not fit on the screen.";
            keep_width = platform::message_box("Caution", kCaution, platform::BoxIcon::Warning,
                                               platform::BoxButtons::OkCancel) == platform::kOk;
        }
        settings.PrintCommandTime = dialog.checked(kTimeBox);
        settings.OverwriteFiles = dialog.checked(kOverwriteBox);
        settings.LowerCaseNames = dialog.checked(kLowerCaseBox);
        settings.PageBreaks = dialog.checked(kPageBreaksBox);

        const std::string statement = build_statement(dialog, keep_width);
        if (dialog.checked(kMakeDefaultBox)) write_settings_record(with_data_directory_setting(statement));
        return statement;
    }
}

void save_data_directory_setting() {
    // Read without waiting on anything: a pipe at the name is never opened for reading.
    std::string record;
    if (platform::read_start_of_plain_file(settings_file_path(), kSettingsReadLimit, record) == 0) {
        record.resize(std::min(record.find('\n'), record.size()));
        if (!record.empty() && record.back() == '\r') record.pop_back();
    }
    // The old DP= entry goes: up to its closing quote, or its next blank.
    std::string upper = core::to_upper(record);
    for (size_t dp = upper.find("DP="); dp != std::string::npos; dp = upper.find("DP=", dp + 1)) {
        if (dp > 0 && upper[dp - 1] != ' ' && upper[dp - 1] != ',') continue;
        size_t end = dp + 3;
        if (end < record.size() && record[end] == '\'') {
            const size_t close = record.find('\'', end + 1);
            end = close == std::string::npos ? record.size() : close + 1;
        } else {
            end = std::min(record.find(' ', end), record.size());
        }
        record.replace(dp, end - dp, std::string(end - dp, ' '));
        upper = core::to_upper(record);
    }
    record = std::string(core::trim_right(record));
    write_settings_record(with_data_directory_setting(record));
}

}  // namespace kalv::session
