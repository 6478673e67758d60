// The imputation procedure: one run from the control file to <base>.cor.
#pragma once

namespace impute::procedure {

// argv[1] is the base path, options follow. Returns 0 after a complete run;
// every fatal error leaves through runtime::abort_with_error.
int run_impute_procedure(int argc, char** argv);

// The run's steps before its cycles and passes: the control file, the data,
// the code tables, the order, the listing and <base>.wk0 open for reading.
// (Tests run a routine after them.)
void prepare_imputation_run();

}  // namespace impute::procedure
