// The variable browsers: a variable field ending in "?" lists the variables of
// the input dictionary (or of the dialog's matrix) in dialog 178 and appends
// the chosen ones; a field ending in "*" recalls the previous filter or
// repetition statement.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/dialog.h"

namespace kalv::core {

// Callback of variable fields; acts when the field's text ends in "?" or "*".
void browse_dictionary_variables(platform::Dialog& dialog, int control,
                                 platform::DialogEvent event);

// The items dialog 178 lists for the dictionary assigned to the unit: the
// number right-justified in 6 columns, two blanks, the name. AbortFlag on failure.
std::vector<std::string> dictionary_variable_items(std::string_view unit);

// Lists the rows or columns of the matrix named by the dialog's field 1559.
void browse_matrix_variables(platform::Dialog& dialog, int control);

}  // namespace kalv::core
