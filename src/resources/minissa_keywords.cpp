/*
 * Checks the MINISSA keyword table while compiling; a malformed table breaks the build.
 */
#include "resources/minissa_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(MinissaKeywordTable));

}  // namespace kalv::resources
