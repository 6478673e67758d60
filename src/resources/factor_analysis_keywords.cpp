/*
 * Checks both FACTOR_ANALYSIS keyword tables at compile time, and that the analysis enumeration
 * ends where its table does.
 */
#include "resources/factor_analysis_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(FactorGeneralKeywordTable));
static_assert(is_well_formed(FactorAnalysisKeywordTable));
// The enumeration counts from 1, so its last member equals the number of names, 40. A keyword
// added on one side only fails here; two swapped members would not.
static_assert(FactorAnalysisKeywordNames.size() == kFactorTitle);

}  // namespace kalv::resources
