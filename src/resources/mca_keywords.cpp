/*
 * Has the compiler check the MERGE table's counterpart for MCA, stopping the build if malformed.
 */
#include "resources/mca_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(McaKeywordTable));

}  // namespace kalv::resources
