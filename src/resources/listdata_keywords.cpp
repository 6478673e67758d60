/*
 * Fails the build if the LISTDATA keyword table does not pass is_well_formed.
 */
#include "resources/listdata_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(ListdataKeywordTable));

}  // namespace kalv::resources
