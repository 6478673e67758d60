/*
 * Stops the build if the SORTDATA keyword table is malformed.
 */
#include "resources/sortdata_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(SortdataKeywordTable));

}  // namespace kalv::resources
