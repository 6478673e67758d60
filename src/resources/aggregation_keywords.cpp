/*
 * Checks both AGGREGATION keyword tables at compile time, so a malformed one stops the build.
 */
#include "resources/aggregation_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(AggregationKeywordTable));
static_assert(is_well_formed(AggregationStatisticsKeywordTable));

}  // namespace kalv::resources
