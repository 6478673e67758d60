#include "resources/search_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(SearchKeywordTable));
static_assert(is_well_formed(SearchPredictorKeywordTable));
static_assert(is_well_formed(SearchSplitKeywordTable));

}  // namespace kalv::resources
