/*
 * Stops the build when either CONCHECK keyword table fails is_well_formed.
 */
#include "resources/concheck_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(ConcheckGeneralKeywordTable));
static_assert(is_well_formed(ConcheckConditionKeywordTable));

}  // namespace kalv::resources
