// PROBABILITY: tail probabilities of the common distributions.
#pragma once

#include <string>
#include <string_view>

namespace kalv::session {

enum class ProbabilityStatistic { T, F, ChiSquare, NormalZ };

// The text of the result field for the fields as typed: the upper-tail
// probability with four decimals in 8 columns, or empty when the value or a
// degrees of freedom the statistic needs is blank or unreadable.
std::string compute_probability_text(ProbabilityStatistic statistic, std::string_view value,
                                     std::string_view degrees_of_freedom,
                                     std::string_view denominator_degrees_of_freedom);

// The PROBABILITY dialog, shown until QUIT; prints nothing.
void run_probability_command();

}  // namespace kalv::session
