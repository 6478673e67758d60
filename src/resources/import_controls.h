// The controls of IMPORT's dialog 153.
#pragma once

namespace kalv::resources::import_data {

inline constexpr int kImportDialog = 153;
// Delimited and portable are radio group 1 of the control table, with delimited on at first.
inline constexpr int kDelimitedRadio = 1198;
inline constexpr int kPortableRadio = 1197;
inline constexpr int kLongNamesBox = 1724;
// Comma, semicolon and tab form group 2, independent of the file type's group, with comma on at
// first.
inline constexpr int kCommaRadio = 1202;
inline constexpr int kSemicolonRadio = 1203;
inline constexpr int kTabRadio = 1591;
inline constexpr int kQuoteField = 1184;
inline constexpr int kNamesRowBox = 1544;
inline constexpr int kDecimalsRowBox = 1220;
inline constexpr int kSinglePrecisionRadio = 1167;
inline constexpr int kDoublePrecisionRadio = 1247;
inline constexpr int kAlphabeticLengthsField = 1186;

}  // namespace kalv::resources::import_data
