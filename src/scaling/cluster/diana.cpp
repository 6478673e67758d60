// Divisive analysis (TYPE=DIVI): still to come.
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/objects.h"

namespace kalv::scaling {

void divisive_analysis(const ObjectData& /*data*/) { report_method_not_available(kDivisiveMethod); }

}  // namespace kalv::scaling
