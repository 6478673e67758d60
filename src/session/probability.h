// PROBABILITY: tail probabilities of the common distributions.
#pragma once

namespace kalv::session {

// (Not available yet: does nothing.)
void run_probability_command();

}  // namespace kalv::session
