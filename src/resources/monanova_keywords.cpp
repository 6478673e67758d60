/*
 * Makes a malformed MONANOVA keyword table a compile error.
 */
#include "resources/monanova_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(MonanovaKeywordTable));

}  // namespace kalv::resources
