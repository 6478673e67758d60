// USTATS_GROUPED: statistics of the analysis variables per group of cases
// sharing the codes of up to 10 group variables, sorting the data first
// through the scratch data file when they are out of group order.
#pragma once

namespace kalv::descriptive {

// The grouped analysis of a USTATS request whose options and unit set are
// ready; sets RerunRequested when the data are out of group order on a first
// attempt, AbortFlag on failure.
void run_ustats_grouped_command();

}  // namespace kalv::descriptive
