// Monothetic analysis of binary measurements (TYPE=MONO): still to come.
#include "scaling/cluster/cluster.h"

namespace kalv::scaling {

void monothetic_cluster(std::vector<int>& /*codes*/, const ClusterInput& /*input*/) {
    report_method_not_available(kMonotheticMethod);
}

}  // namespace kalv::scaling
