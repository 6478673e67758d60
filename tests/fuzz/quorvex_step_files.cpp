// What the imputation package's steps leave for QUORVEX, the input taken as
// one of them, chosen by its first byte (modulo 6): 0-3 the listing and log
// of the step DATA, IMPUTE, DESCRIBE or REGRESS (rewritten and printed, and
// scanned), 4 the imputed data's metadata and data (their dictionary), 5 a
// REGRESS description (its dictionaries and renamed data files).
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "imputation_bridge/quorvex.h"
#include "imputation_bridge/quorvex_steps.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kDictionary =
    "   5                    0                                                  00000\r\n"
    "T    1    1   AGE                     C      1  2 0                     TST00000\r\n"
    "T    2    2   INCOME                  C      3  4 0         -1          TST00000\r\n"
    "T    3    3   SEX                     C      7  1 0          9          TST00000\r\n"
    "L    3    0  0*         1Male                      2Female                 00000\r\n";

}  // namespace

KALV_FUZZ_TARGET(quorvex_step_files) {
    using namespace kalv;
    using namespace kalv::imputation_bridge;
    fuzz::begin_fuzz_run();
    core::assign_file("DICTIN", fuzz::write_scratch_file("survey.dic", kDictionary));
    core::assign_file("DATAIN", fuzz::write_scratch_file("survey.dat", "2317321\r\n"));

    QuorvexOptions& options = quorvex_options();
    options = QuorvexOptions{};
    options.variable_list = {1, 2, 3, 3};  // V3 also the dependent variable's position
    options.variable_count = 3;
    options.list_end = 4;
    options.continuous_count = 2;
    options.categorical_first = 3;
    options.categorical_count = 1;
    options.multiples = 2;
    options.dependent_position = 3;
    std::vector<int> analysis = {1, 2, 3};
    int count = 3;
    core::getdic(options.input_set, "IN  ", "111010F", 0, count, analysis, core::kReplaceMissingData, 0);
    if (core::aborted()) fuzz::fuzz_invariant_failed("the fixed dictionary does not read");
    core::setdic(options.input_set);
    const SetupNames names = make_setup_names(options);
    if (size == 0) return;
    const int mode = data[0] % 6;
    const std::string_view bytes = fuzz::as_text(data + 1, size - 1);

    constexpr const char* kSteps[] = {"DATA", "IMPUTE", "DESCRIBE", "REGRESS"};
    if (mode < 4) {
        const std::string step = kSteps[mode];
        fuzz::write_scratch_file("MYDATA_" + step + ".LST", bytes);
        fuzz::write_scratch_file("MYDATA_" + step + ".log", bytes);
        StepListing listing;
        const bool failed = filter_step_listing(options, step, names, listing);
        core::run_status() = core::RunStatus{};
        print_step_listing(listing, failed);
    } else if (mode == 4) {
        fuzz::write_scratch_file("MYDATA_impute.met", bytes);
        fuzz::write_scratch_file("MYDATA_impute.dat", bytes);
        write_imputed_dictionary(options);
    } else {
        fuzz::write_scratch_file("MYDATA_regress.out", bytes);
        for (const char* kind : {"EST", "PRE", "REP"})
            fuzz::write_scratch_file(std::string("MYDATA_REGRESS.") + kind, bytes);
        convert_regress_outputs(options, names);
    }
    core::run_status() = core::RunStatus{};
    core::end_data_pass(options.input_set, 3);
}
