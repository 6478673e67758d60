// Fuzzy clustering (TYPE=FUZZ): still to come.
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/objects.h"

namespace kalv::scaling {

void fuzzy_clustering(const ObjectData& /*data*/) { report_method_not_available(kFuzzyMethod); }

}  // namespace kalv::scaling
