/*
 * Rejects either of WILDCODE's two keyword tables at compile time if malformed.
 */
#include "resources/wildcode_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(WildcodeGeneralKeywordTable));
static_assert(is_well_formed(WildcodeSpecificationKeywordTable));

}  // namespace kalv::resources
