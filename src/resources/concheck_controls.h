// The controls of CONCHECK's dialog 185.
#pragma once

namespace kalv::resources::concheck {

inline constexpr int kConcheckDialog = 185;
inline constexpr int kIdField = 1133;
inline constexpr int kMaximumField = 1820;
inline constexpr int kDisplayField = 1821;
// A label with its own number, unlike the fixed labels numbered -1, so code can address this one
// caption.
inline constexpr int kConditionCaption = 1822;
inline constexpr int kTestField = 1823;
inline constexpr int kNameField = 1824;

}  // namespace kalv::resources::concheck
