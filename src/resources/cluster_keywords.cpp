/*
 * Checks the CLUSTER keyword table at compile time; a malformed one stops the build.
 */
#include "resources/cluster_keywords.h"

namespace kalv::resources {

static_assert(is_well_formed(ClusterKeywordTable));

}  // namespace kalv::resources
