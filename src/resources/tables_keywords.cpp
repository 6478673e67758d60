/*
 * Stops the build if either TABLES keyword table, general or analysis, is malformed.
 */
#include "resources/tables_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(TablesGeneralKeywordTable));
static_assert(is_well_formed(TablesAnalysisKeywordTable));

}  // namespace kalv::resources
