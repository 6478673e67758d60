// Agglomerative nesting (TYPE=AGGL): still to come.
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/objects.h"

namespace kalv::scaling {

void agglomerative_nesting(ObjectData& /*data*/) { report_method_not_available(kAgglomerativeMethod); }

}  // namespace kalv::scaling
