// The controls of WILDCODE's dialog 186.
#pragma once

namespace kalv::resources::wildcode {

inline constexpr int kWildcodeDialog = 186;
inline constexpr int kIdField = 1133;
inline constexpr int kMaxErrorsField = 1809;
// The caption needs an identifier of its own, while the dialog's other labels share -1; the fields
// of the code rule follow it there.
inline constexpr int kSpecificationCaption = 1815;
inline constexpr int kMinimumField = 1810;
inline constexpr int kMaximumField = 1811;
inline constexpr int kCodesField = 1812;
inline constexpr int kValidRadio = 1813;
inline constexpr int kInvalidRadio = 1814;

}  // namespace kalv::resources::wildcode
