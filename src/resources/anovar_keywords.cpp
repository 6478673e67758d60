/*
 * Checks the ANOVAR keyword table at compile time; a malformed one stops the build.
 */
#include "resources/anovar_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(AnovarKeywordTable));

}  // namespace kalv::resources
