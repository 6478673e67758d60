// The data set turned into work records, and the code tables built from them.
#pragma once

namespace impute::procedure {

// Gives every variable its slot in the work record (before the data are read).
void lay_out_work_record();
// Reads the data set into <base>.wk0, counting valid and missing values and
// gathering the observed statistics and codes; sets the number of cases.
void read_input_data();
// Code tables, restricted codes, category counts and the size check of the
// largest model, after the data are read.
void build_code_tables();

}  // namespace impute::procedure
