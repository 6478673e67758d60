// The controls of LOGIT_LINEAR's dialog 189.
#pragma once

namespace kalv::resources::logit_linear {

inline constexpr int kLogitDialog = 189;
inline constexpr int kDependentField = 1850;
inline constexpr int kModel1Field = 1851;
inline constexpr int kDescriptionField = 1852;
inline constexpr int kOutputMatrixField = 1853;
inline constexpr int kMatrixTitleField = 1854;
// Population or Sample says how the one weight field is meant, as PWEIGHT= or SWEIGHT= does in the
// statement.
inline constexpr int kPopulationRadio = 1855;
inline constexpr int kSampleRadio = 1856;
// Logit and Linear are check boxes, not radio buttons, so one run can ask for both.
inline constexpr int kLogitBox = 1857;
inline constexpr int kLinearBox = 1858;
inline constexpr int kSurfaceBox = 1859;
inline constexpr int kCriterionField = 1860;
inline constexpr int kIterationsField = 1861;
// The dependent pair matches DDELETE=, the predictor pair DELETE=.
inline constexpr int kDependentMd1Box = 1862;
inline constexpr int kDependentMd2Box = 1863;
inline constexpr int kPredictorMd1Box = 1864;
inline constexpr int kPredictorMd2Box = 1865;
inline constexpr int kResidualsBox = 1866;

}  // namespace kalv::resources::logit_linear
