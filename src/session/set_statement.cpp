/*
 * Turns the text of a SET statement into changes of the session settings. Applying a statement and
 * merely reading the files it names go through the same keyword table and the same accessor, so
 * both understand a keyword alike. To apply one, the text is placed in the shared statement
 * buffer, parsed, and stored only if the abort flag is down. New page sizes are collected first
 * and the output window is configured once for them, while colours reach it at once.
 */
#include "session/set_statement.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/terminal/output_window.h"
#include "resources/set_keywords.h"
#include "session/output_handling.h"
#include "session/runfiles.h"

#include <algorithm>

namespace kalv::session {
namespace {

using namespace resources;

constexpr const char* kDefaultWindowTitle = "KALVENSTAT STATISTICAL ANALYSIS AND DATA MANAGEMENT SYSTEM";
constexpr int kLargestMaxVariables = 64000;
constexpr int kNarrowestPage = 80;
constexpr int kWidestPage = 256;

// Finds parsed values by keyword. It keeps only a reference, so the OptionValues must outlive it.
class SetValues {
public:
    explicit SetValues(const core::OptionValues& values) : values_(values) {}

    // The integer of an integer keyword, when one was given.
    bool integer(SetKeyword k, int& value) const {
        const int s = values_.first_slot(k);
        // A second slot of zero or less means no integer was given; `value` then keeps what it
        // held.
        if (values_.slot(s + 1) <= 0) return false;
        value = values_.integer_at(values_.slot(s));
        return true;
    }
    // The code of a word keyword; kSetDefault (or the colours' own DEFA) leaves the setting.
    int code(SetKeyword k) const { return values_.slot(values_.first_slot(k)); }
    // The text of a text keyword; empty when not given.
    std::string text(SetKeyword k) const {
        const int s = values_.first_slot(k);
        return values_.text_at(values_.slot(s), values_.slot(s + 1));
    }

private:
    const core::OptionValues& values_;
};

// DP= with the closing '/'; empty when not given.
std::string data_directory_given(const SetValues& set) {
    std::string directory = set.text(kSetDataDirectory);
    // `DP=/data` becomes `/data/`, since open_runfile joins directory and name without a
    // separator. An empty text stays empty, or it would turn into the root directory.
    if (!directory.empty() && directory.back() != '/') directory += '/';
    return directory;
}

bool given(int code) { return code != kSetDefault && code != kSetDefaultColour; }

// In batch the run is the run file of the command line: a run file named
// before it was opened can only come from the settings file.
bool runfile_ignored() {
    // start_session moves the source to the main run file only after the settings file is applied,
    // so an MS= inside the run itself is still obeyed.
    const core::SessionState& state = core::session_state();
    return state.BatchModeFlag && state.StatementSourceUnit == core::kCommandScreenSource;
}

void apply(const SetValues& set) {
    core::SessionSettings& settings = core::session_settings();
    bool reconfigure = false;
    int value = 0;
    if (set.integer(kSetPageLength, value)) {
        reconfigure = reconfigure || value != settings.PageLength;
        settings.PageLength = value;
    }
    if (set.integer(kSetMaxVariables, value)) settings.MaxVariables = std::min(value, kLargestMaxVariables);
    // Comes after the variable limit so that the new one counts: with 500 variables and a
    // dimension of 800 in one statement, the dimension becomes 500.
    if (set.integer(kSetMaxMatrixDimension, value))
        settings.MaxMatrixDimension = std::min(value, settings.MaxVariables);
    if (set.integer(kSetPageWidth, value)) {
        // Limited before it is compared: 300 on a page already 256 wide is no change and
        // configures nothing.
        value = std::clamp(value, kNarrowestPage, kWidestPage);
        if (value != settings.PageWidth) {
            settings.PageWidth = value;
            reconfigure = true;
        }
    }
    if (const int time = set.code(kSetTime); given(time)) settings.PrintCommandTime = time == 1;
    if (const int colour = set.code(kSetForeground); given(colour) && colour != settings.ForegroundColour) {
        settings.ForegroundColour = colour;
        platform::output_window().set_colours(settings.ForegroundColour, settings.BackgroundColour);
    }
    // Giving the current background again does not clear the window.
    if (const int colour = set.code(kSetBackground); given(colour) && colour != settings.BackgroundColour) {
        settings.BackgroundColour = colour;
        platform::output_window().set_colours(settings.ForegroundColour, settings.BackgroundColour);
        core::clear_output_window();
    }
    if (set.integer(kSetMaxCases, value)) settings.MaxCases = value;
    if (const int overwrite = set.code(kSetOverwrite); given(overwrite))
        settings.OverwriteFiles = overwrite == 1;
    // Must precede the run file, whose relative name is looked up in this directory.
    if (const std::string directory = data_directory_given(set); !directory.empty()) settings.DataDirectory = directory;
    // This opens the file and switches the statement source; the keywords below are applied
    // whether or not it opened.
    if (const std::string runfile = set.text(kSetRunfile); !runfile.empty() && !runfile_ignored())
        run_main_runfile(runfile);
    if (const int breaks = set.code(kSetPageBreaks); given(breaks)) settings.PageBreaks = breaks == 1;

    if (reconfigure && !core::session_state().BatchModeFlag) {
        configure_output_window(kDefaultWindowTitle, settings.PageWidth, settings.PageLength,
                                settings.BackgroundColour, settings.ForegroundColour);
        --settings.PageWidth;
    }
    if (const int names = set.code(kSetNames); given(names)) settings.LowerCaseNames = names == 1;
}

}  // namespace

std::optional<SetStatementFiles> set_statement_files(const std::string& statement) {
    core::OptionValues values;
    if (!core::read_option_text_quietly(SetKeywordTable, statement, values, core::session_settings().MaxVariables))
        return std::nullopt;
    const SetValues set(values);
    // The run file is returned as given, without the batch check that apply makes.
    return SetStatementFiles{data_directory_given(set), set.text(kSetRunfile)};
}

void apply_set_statement(const std::string& statement) {
    core::shared_text().StatementText = statement;
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::OptionValues values;
    core::parse_option_text(SetKeywordTable, values);
    if (values.Cancelled) core::set_abort_flag();
    // Leaving before apply keeps a statement from being half applied.
    if (core::aborted()) return;
    apply(SetValues(values));
}

}  // namespace kalv::session
