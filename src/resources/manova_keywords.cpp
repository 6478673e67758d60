/*
 * Checks the three MANOVA keyword tables at compile time; a malformed one stops the build.
 */
#include "resources/manova_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(ManovaGeneralKeywordTable));
static_assert(is_well_formed(ManovaFactorKeywordTable));
static_assert(is_well_formed(ManovaFirstFactorKeywordTable));

}  // namespace kalv::resources
