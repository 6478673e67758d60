/*
 * Fails the build if either INDEX_RELIABILITY keyword table does not pass is_well_formed.
 */
#include "resources/index_reliability_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(ReliabilityGeneralKeywordTable));
static_assert(is_well_formed(ReliabilityAnalysisKeywordTable));

}  // namespace kalv::resources
