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
    if (data.UnitSet != 0) {
        // The set is freed on every path out, failures included.
        const bool abort = core::aborted();
        core::end_data_pass(data.UnitSet, 3);
        if (abort) core::set_abort_flag();
    }
    data.UnitSet = 0;
}

}  // namespace kalv::multivariate
