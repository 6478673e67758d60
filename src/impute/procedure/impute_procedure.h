// The imputation procedure: one run from the control file to <base>.cor.
#pragma once

namespace impute::procedure {

// argv[1] is the base path, options follow. Returns 0 after a complete run;
// every fatal error leaves through runtime::abort_with_error.
int run_impute_procedure(int argc, char** argv);

}  // namespace impute::procedure
