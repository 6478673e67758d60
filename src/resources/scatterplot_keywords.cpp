/*
 * Stops the build when either SCATTERPLOT keyword table is not well formed.
 */
#include "resources/scatterplot_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(ScatterplotFirstKeywordTable));
static_assert(is_well_formed(ScatterplotPlotKeywordTable));

}  // namespace kalv::resources
