// impute: the imputation package's IMPUTE step, run on one setup.
#include "impute/shell/console_shell.h"

int main(int argc, char** argv) { return impute::shell::run_impute(argc, argv); }
