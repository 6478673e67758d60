/*
 * Stops the build if the SET keyword table is malformed.
 */
#include "resources/set_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(SetKeywordTable));
// Ties the enum to the name table: kSetWord is 11, so index 10 must hold "SET"; kSetNames is 14,
// index 13.
static_assert(SetKeywordNames[kSetWord - 1] == "SET" && SetKeywordNames[kSetNames - 1] == "NAME");

}  // namespace kalv::resources
