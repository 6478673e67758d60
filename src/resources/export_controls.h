// The controls of EXPORT's dialog 198.
#pragma once

namespace kalv::resources::export_data {

// The namespace cannot be called plain "export", which is a reserved word in C++.
inline constexpr int kExportDialog = 198;
inline constexpr int kCsvRadio = 1198;
inline constexpr int kFixedRadio = 1539;
inline constexpr int kSasRadio = 1200;
// The three separator radios form group 2 of the dialog, apart from the file type radios of group
// 1.
inline constexpr int kCommaRadio = 1202;
inline constexpr int kSemicolonRadio = 1203;
inline constexpr int kTabRadio = 1591;
inline constexpr int kQuoteField = 1184;
inline constexpr int kNamesRowBox = 1553;

}  // namespace kalv::resources::export_data
