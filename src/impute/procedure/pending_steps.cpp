// Steps of the run still to be built.
#include "impute/procedure/control_file.h"
#include "impute/procedure/correct_data.h"
#include "impute/procedure/output_data.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/block_file.h"

namespace impute::procedure {

void check_bounds_program(const ImputeControlFile&) {}

// No values are drawn or merged yet: the cases to draw are only closed.
void correct_data() { runtime::close_block_file(impute_run().draw_file, runtime::BlockKeep); }

void write_output_data() {}

}  // namespace impute::procedure
