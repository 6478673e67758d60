/*
 * Checks the CANCORR keyword table at compile time; a malformed one stops the build.
 */
#include "resources/cancorr_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(CancorrKeywordTable));

}  // namespace kalv::resources
