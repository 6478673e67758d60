// The run's output <base>.cor and its summary tables.
#pragma once

namespace impute::procedure {

// Writes <base>.cor from the current merge file, removes that file and
// prints the summary tables.
void write_output_data();

}  // namespace impute::procedure
