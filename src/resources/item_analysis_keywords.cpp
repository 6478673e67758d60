/*
 * Fails the build if the ITEM_ANALYSIS keyword table does not pass is_well_formed.
 */
#include "resources/item_analysis_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(ItemAnalysisKeywordTable));

}  // namespace kalv::resources
