// The controls of CANCORR's dialog 215.
#pragma once

namespace kalv::resources::cancorr {

inline constexpr int kCancorrDialog = 215;
inline constexpr int kPartition2Field = 1130;

}  // namespace kalv::resources::cancorr
