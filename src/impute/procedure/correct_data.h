// The new values of a target merged into the run's merge files.
#pragma once

namespace impute::procedure {

// After each model: draws the current target's new values for the cases of
// <base>.wk1 (open for reading) and writes the next merge file.
void correct_data();

}  // namespace impute::procedure
