/*
 * Checks the MATRANS keyword table during compilation; a malformed table fails the build.
 */
#include "resources/matrans_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(MatransKeywordTable));

}  // namespace kalv::resources
