/*
 * Checks the CHANGE_RESPONSE keyword table at compile time; a malformed one stops the build.
 */
#include "resources/change_response_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(ChangeResponseKeywordTable));

}  // namespace kalv::resources
