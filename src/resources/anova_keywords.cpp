/*
 * Checks both ANOVA keyword tables at compile time; a malformed one stops the build.
 */
#include "resources/anova_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(AnovaGeneralKeywordTable));
static_assert(is_well_formed(AnovaAnalysisKeywordTable));

}  // namespace kalv::resources
