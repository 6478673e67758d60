// The Assign Files dialogs (200-205): one row per logical unit of a command,
// each row's file assigned to its unit on OK; and the View File box.
#pragma once

#include "platform/dialogs/dialog.h"

namespace kalv::core {

// Shows Assign Files for command number `command_index` (its row in CommandTable, from 1).
// Returns 1 OK or 2 Cancel; 2 with AbortFlag set when an assignment was
// cancelled, which ends the Command Screen too. A command without units gives 1.
int show_assign_files(int command_index);

// Callback of the file fields of rows 2 and 4: entering the blank field fills
// it with the data-file name derived from the row above (X.DIC gives X.DAT).
void derive_data_file_name(platform::Dialog& dialog, int control, platform::DialogEvent event);

// The View File box: the file VIEW is to show goes into AuxFileNameText
// (blanked on Cancel). Returns the button.
int show_view_file_box();

}  // namespace kalv::core
