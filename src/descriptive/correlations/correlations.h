// CORRELATIONS: Pearson correlations, covariances, cross-products, paired
// statistics, regression lines, part-whole and partial correlations of a list
// of variables, stored as a numbered matrix. The command reads its options
// and prints its heading; the correlation engine (core/correlation/) does the
// rest, for this command and for the commands that request correlations.
#pragma once

#include "platform/dialogs/dialog.h"

namespace kalv::descriptive {

// The command entry; called while a requesting command runs, it runs the
// request standing in MessageText.
void run_correlations_command();

// Fills the engine's module data from the option statement or dialog 162,
// prints the heading lines and readies the input (GETDIC, SETDIC).
void read_correlations_options(int variable_list_capacity);

// Callback of the repetition variable field and the part-whole box.
void handle_correlations_dialog(platform::Dialog& dialog, int control, platform::DialogEvent event);

}  // namespace kalv::descriptive
