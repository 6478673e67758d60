// impute's data set read against its control file: the values of every case
// taken into the work records, then the code tables and the order of the
// variables. Input: the control file, a line "=DATA=" and the data set (in
// the driver's form: the missing value first, then 8-byte values by case).
#include "fuzz_target.h"
#include "impute_run.h"

#include "impute/procedure/impute_procedure.h"
#include "impute/runtime/engine_options.h"

#include <string_view>

KALV_FUZZ_TARGET(impute_data_file) {
    constexpr std::string_view kDataMark = "\n=DATA=\n";
    const std::string_view input = kalv::fuzz::as_text(data, size);
    const std::size_t mark = input.find(kDataMark);
    if (mark == std::string_view::npos) return;
    kalv::fuzz::write_scratch_file("job.ctl", input.substr(0, mark));
    kalv::fuzz::write_scratch_file("job.dat", input.substr(mark + kDataMark.size()));
    kalv::fuzz::run_impute({"/batch", "/SAS"}, [](int argc, char** args) {
        impute::runtime::parse_engine_arguments(argc, args);
        impute::procedure::prepare_imputation_run();
        return 0;
    });
}
