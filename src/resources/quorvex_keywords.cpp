/*
 * Fails compilation if the QUORVEX keyword table breaks is_well_formed's rules.
 */
#include "resources/quorvex_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(QuorvexKeywordTable));

}  // namespace kalv::resources
