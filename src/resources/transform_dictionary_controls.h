// The controls of TRANSFORM's dialog 187 and DICTIONARY's dialogs 193 (the
// options) and 194 (one variable).
#pragma once

namespace kalv::resources::transform {

inline constexpr int kTransformDialog = 187;
// Has its own number because dialog 187 also shows the common kVariablesField, which takes the
// variables of one variable line.
inline constexpr int kOptionVariablesField = 1432;
// The default type radios need numbers apart from the radios of the variable line, since both sets
// stand in dialog 187: floating is 1439 here and 1438 there.
inline constexpr int kDefaultOriginalRadio = 1276;
inline constexpr int kDefaultFloatingRadio = 1439;
inline constexpr int kDefaultIntegerRadio = 1243;
inline constexpr int kDefaultCharacterRadio = 1429;
inline constexpr int kSpecificationCaption = 1436;
inline constexpr int kWidthField = 1033;
inline constexpr int kDecimalsField = 1220;
inline constexpr int kCharacterRadio = 1428;
inline constexpr int kIntegerRadio = 1242;
inline constexpr int kFloatingRadio = 1438;
inline constexpr int kAlphabeticRadio = 1275;
// Same number as dictionary::kOriginalTypeRadio; the two never meet because they belong to
// different dialogs.
inline constexpr int kDefaultSpecificationType = 1440;

}  // namespace kalv::resources::transform

namespace kalv::resources::dictionary {

inline constexpr int kOptionsDialog = 193;
inline constexpr int kRenumberField = 1138;
inline constexpr int kReferencesBox = 1171;

inline constexpr int kStatementDialog = 194;
inline constexpr int kNameField = 1173;
inline constexpr int kLocationField = 1174;
// Width, decimals and the four type radios repeat the numbers in the transform namespace, but are
// declared separately, so a change must be made in both if they are to stay equal.
inline constexpr int kWidthField = 1033;
inline constexpr int kDecimalsField = 1220;
inline constexpr int kCharacterRadio = 1428;
inline constexpr int kIntegerRadio = 1242;
inline constexpr int kFloatingRadio = 1438;
inline constexpr int kAlphabeticRadio = 1275;
inline constexpr int kOriginalTypeRadio = 1440;
inline constexpr int kMd1Field = 1175;
inline constexpr int kMd2Field = 1176;
inline constexpr int kIdField = 1177;
inline constexpr int kReferenceField = 1178;
inline constexpr int kLabelsField = 1179;

}  // namespace kalv::resources::dictionary
