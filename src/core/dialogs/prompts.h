// The small modal boxes the shared services open.
#pragma once

namespace kalv::core {

// Button results of the pause box.
inline constexpr int kMoreButton = 1;
inline constexpr int kCancelButton = 2;

// The more/cancel pause of a full screen page (dialog 157). In batch the
// window never pauses: the answer is "more".
int show_more_dialog();

}  // namespace kalv::core
