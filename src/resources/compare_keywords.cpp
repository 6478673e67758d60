#include "resources/compare_keywords.h"

namespace kalv::resources {

// The check runs at compile time only.
static_assert(is_well_formed(CompareKeywordTable));

}  // namespace kalv::resources
