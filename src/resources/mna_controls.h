// The controls of MNA's dialog 166.
#pragma once

namespace kalv::resources::mna {

// MCA has a kDependentField too, numbered 1740 instead of 1670, so the namespace must be named to
// get the right one.
inline constexpr int kMnaDialog = 166;
inline constexpr int kDependentField = 1670;
inline constexpr int kPredictorCodesField = 1671;
inline constexpr int kDependentCodesField = 1672;
inline constexpr int kDependentMd1Box = 1673;
inline constexpr int kDependentMd2Box = 1674;
inline constexpr int kPredictorMd1Box = 1675;
inline constexpr int kPredictorMd2Box = 1676;
inline constexpr int kResidualsBox = 1677;

}  // namespace kalv::resources::mna
