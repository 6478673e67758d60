/*
 * Makes the compiler check the CORRELATIONS keyword table, so one that is_well_formed rejects
 * stops the build.
 */
#include "resources/correlations_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(CorrelationsKeywordTable));

}  // namespace kalv::resources
