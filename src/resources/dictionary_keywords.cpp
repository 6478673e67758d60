/*
 * Makes the compiler check both DICTIONARY keyword tables, so a malformed one stops the build.
 */
#include "resources/dictionary_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(DictionaryKeywordTable));
static_assert(is_well_formed(DictionaryStatementKeywordTable));

}  // namespace kalv::resources
