/*
 * Shows how a command ended and, once the dialog returns, carries out the saves ticked in it.
 */
#include "session/termination_box.h"

#include "core/listing/listing.h"
#include "core/options/statement_log.h"
#include "platform/dialogs/dialog.h"
#include "session/output_handling.h"
#include "session/runfiles.h"

namespace kalv::session {
namespace {

constexpr int kTerminationDialog = 211;
constexpr int kMessageText = 1580;
constexpr int kSaveRunfileBox = 1578;
constexpr int kSaveOutputBox = 1581;

// A log of the command line and the blank line alone holds nothing to repeat.
constexpr size_t kLinesBeforeStatements = 2;

}  // namespace

void show_termination_box(const std::string& message) {
    platform::Dialog dialog(kTerminationDialog);
    dialog.set_text(kMessageText, message);
    dialog.set_checked(kSaveRunfileBox, false);
    dialog.set_checked(kSaveOutputBox, false);
    // The log needs a third line: with two the box is disabled, with three it can be ticked.
    dialog.enable(kSaveRunfileBox, core::statement_log_lines().size() > kLinesBeforeStatements);
    // Can be ticked only while the listing goes to the window, not to a print file.
    dialog.enable(kSaveOutputBox, core::listing_state().OutputUnit == core::kWindowUnit);
    dialog.show();
    // Both ticks are read before either save starts, so saving the run file cannot affect the
    // second choice.
    const bool save_runfile_checked = dialog.checked(kSaveRunfileBox);
    const bool save_output_checked = dialog.checked(kSaveOutputBox);
    if (save_runfile_checked) save_runfile();
    if (save_output_checked) save_command_output(0);
}

}  // namespace kalv::session
