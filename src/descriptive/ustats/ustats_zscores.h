// The ZSCORES file of USTATS: recode statements that define, for each analysis
// variable Vn, the standardised variable Rn = (Vn - mean) / standard deviation.
#pragma once

#include <span>
#include <string_view>

namespace kalv::descriptive {

// Writes the part of result column `column` (1-based); the first column of a
// pass opens the file behind its provenance header. A title begins with '\'.
void write_zscore_recodes(int column, std::span<const double> means,
                          std::span<const double> deviations, std::string_view title);

// Ends the file opened by write_zscore_recodes with "END" and closes it: kept,
// or after a failure dropped, leaving an earlier file as it was.
void close_zscore_file();

}  // namespace kalv::descriptive
