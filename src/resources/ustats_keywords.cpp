/*
 * Rejects a malformed USTATS keyword table at compile time.
 */
#include "resources/ustats_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(UstatsKeywordTable));

}  // namespace kalv::resources
