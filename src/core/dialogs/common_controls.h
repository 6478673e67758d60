// The controls that command dialogs and the Command Screen share: Filter/Job
// Title, "Use previous", the repetition examples, Browse buttons and the
// Command Screen's lists, output file and ending buttons.
#pragma once

#include "platform/dialogs/dialog.h"

namespace kalv::core {

// The shared callback of the common controls; other controls are ignored.
void handle_common_dialog_controls(platform::Dialog& dialog, int control,
                                   platform::DialogEvent event);

// Callback of a button that opens the Filter and Job Title dialog (mode 1)
// whatever its number: a command whose 1283 filters as well as titles
// registers this instead of handle_common_dialog_controls.
void handle_filter_and_title_control(platform::Dialog& dialog, int control,
                                     platform::DialogEvent event);

// Callback of dialogs reading raw data or a matrix: a matrix number blanks the
// weight and recode fields, and those fields or the deletion buttons blank it.
void clear_conflicting_input_fields(platform::Dialog& dialog, int control,
                                    platform::DialogEvent event);

}  // namespace kalv::core
