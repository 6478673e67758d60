// The fixed lines with which every command opens its listing and reports its
// input: the first-page heading and page header, the files in use, the
// weighting, filter and recode lines, the case counts after a data pass, the
// repetition headings, and the sign reflection of a correlation-type matrix.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

namespace kalv::core {

// Starts the command's page numbering, prints its heading with the title and
// rebuilds PageHeaderLine.
void print_command_header(std::string_view title);

// An optional output of the command and whether this run writes it. An
// assignment outlives the command that made it, so a unit the run leaves
// unwritten may still name a file: the heading does not name it then.
struct OutputUse {
    std::string_view unit;
    bool written = false;
};
using OutputUses = std::initializer_list<OutputUse>;

// One line for each assigned unit of the current command, except the outputs
// `outputs` marks as not written.
void print_command_files(OutputUses outputs = {});

// The file lines, then the weighting (0 or 32767: none; negative: a recode
// variable), filter and recode-set lines.
void print_run_conditions(int weight_variable, int recode_set_number, OutputUses outputs = {});

// Appends each of the three that is not 0 to the list (count grows); the
// repetition and second variable become their positions in the list.
void add_special_variables(int& repetition_variable, int& second_variable, int third_variable,
                           int& count, std::vector<int>& variable_list);

// The case-count lines after a data pass; a repetition position other than 0
// names the repetition variable of `unit_set` and the code's label instead.
void print_case_counts(int unit_set, int repetition_position, int repetition_code,
                       int cases_accepted, int cases_deleted, double sum_of_weights);

// The heading of one repetition group; a count of -1 means unknown.
void print_repetition_count(int variable, int repetition_number, int count,
                            std::string_view label);

// Reflects rows and columns of a packed symmetric matrix of order n so that
// most entries become positive, and reports the rows reflected.
void report_reversed_signs(std::vector<double>& matrix, int n);

}  // namespace kalv::core
