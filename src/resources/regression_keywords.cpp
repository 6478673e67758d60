/*
 * Stops the build when either REGRESSION keyword table is not well formed.
 */
#include "resources/regression_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(RegressionGlobalKeywordTable));
static_assert(is_well_formed(RegressionKeywordTable));

}  // namespace kalv::resources
