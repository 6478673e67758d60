/*
 * Checks the DISCRIM keyword table at compile time, so a malformed table stops the build.
 */
#include "resources/discrim_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(DiscrimKeywordTable));

}  // namespace kalv::resources
