// Partitioning around medoids (TYPE=PAM): still to come.
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/objects.h"

namespace kalv::scaling {

void partition_around_medoids(const ObjectData& /*data*/) { report_method_not_available(kMedoidsMethod); }

}  // namespace kalv::scaling
