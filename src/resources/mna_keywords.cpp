/*
 * Stops the build when the MNA keyword table is malformed.
 */
#include "resources/mna_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(MnaKeywordTable));

}  // namespace kalv::resources
