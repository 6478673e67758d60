/*
 * Stops the build if either TRANSFORM keyword table, option or variable line, is malformed.
 */
#include "resources/transform_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(TransformKeywordTable));
static_assert(is_well_formed(TransformSpecificationKeywordTable));

}  // namespace kalv::resources
