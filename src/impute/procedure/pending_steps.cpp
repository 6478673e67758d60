// Steps of the run still to be built. Reading the data ends the run, so the
// steps after it are not reached yet.
#include "impute/procedure/control_file.h"
#include "impute/procedure/imputation_order.h"
#include "impute/procedure/input_data.h"
#include "impute/procedure/output_data.h"
#include "impute/runtime/run_guard.h"

namespace impute::procedure {

void check_restriction_program(const ImputeControlFile&) {}
void check_bounds_program(const ImputeControlFile&) {}

void lay_out_work_record() {}
void read_input_data() { runtime::abort_with_error("Read data not available yet"); }
void build_code_tables() {}

void order_imputation_variables() {}
void run_imputation_cycle() {}
void run_synthesis_pass() {}

void write_output_data() {}

}  // namespace impute::procedure
