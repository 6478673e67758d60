// Hierarchical clustering of variables (TYPE=MAX, VECT, ALPH, MIN, CENT,
// MEAN) and its cluster diagram: still to come.
#include "scaling/cluster/cluster.h"

namespace kalv::scaling {

void cluster_variables(std::vector<double>& /*packed*/, const ClusterInput& /*input*/) {
    report_method_not_available(cluster_options().method);
}

}  // namespace kalv::scaling
