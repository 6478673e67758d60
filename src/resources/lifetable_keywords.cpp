/*
 * Fails the build if the LIFETABLE keyword table does not pass is_well_formed.
 */
#include "resources/lifetable_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(LifetableKeywordTable));

}  // namespace kalv::resources
