/*
 * Checks the CAP keyword table at compile time; a malformed one stops the build.
 */
#include "resources/cap_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(CapKeywordTable));

}  // namespace kalv::resources
