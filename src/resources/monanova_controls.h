// The controls of MONANOVA's dialog 217.
#pragma once

namespace kalv::resources::monanova {

inline constexpr int kMonanovaDialog = 217;
inline constexpr int kDependentField = 1251;
inline constexpr int kConvergenceField = 1676;
inline constexpr int kStressMinimumField = 1677;
inline constexpr int kMaxCyclesField = 1678;
inline constexpr int kMaxRecordsField = 1681;
// The radio ids do not follow the order of the choices (1682 Standard, 1680 Primary, 1679
// Secondary), so a choice cannot be worked out from its id's distance.
inline constexpr int kStandardRadio = 1682;
inline constexpr int kPrimaryRadio = 1680;
inline constexpr int kSecondaryRadio = 1679;

}  // namespace kalv::resources::monanova
