/*
 * Stops the build if either T-TEST keyword table, general or analysis, is malformed.
 */
#include "resources/ttest_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(TtestGeneralKeywordTable));
static_assert(is_well_formed(TtestAnalysisKeywordTable));

}  // namespace kalv::resources
