/*
 * Checks the MERGE keyword table at compile time, so a malformed one cannot build.
 */
#include "resources/merge_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(MergeKeywordTable));

}  // namespace kalv::resources
