// DISCRIM's command entry: the options, then the analysis of the data.
#include "multivariate/discrim/discrim.h"
#include "multivariate/discrim/discrim_analysis.h"

#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"

namespace kalv::multivariate {

void run_discrim_command() {
    DiscrimModuleData& data = discrim_module_data();
    data.UnitSet = 0;
    read_discrim_options();
    if (!core::aborted()) {
        DiscrimSums sums;
        run_discrim_analysis(data, sums);
        // The final model of the last block classifies every case of the file.
        if (!core::aborted() && !core::run_status().CancelFlag && !data.FinalModel.empty()) classify_cases(data);
    }
    core::release_unit_set(data.UnitSet);
}

}  // namespace kalv::multivariate
