/*
 * Fails the build if the LOGIT_LINEAR keyword table does not pass is_well_formed.
 */
#include "resources/logit_linear_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(LogitLinearKeywordTable));

}  // namespace kalv::resources
