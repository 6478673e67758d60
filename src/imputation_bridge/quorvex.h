// QUORVEX: hands multiple imputation, description and regression of survey
// data to the outside imputation package. The options name the analysis
// variables by type and the requests of the package's IMPUTE, DESCRIBE and
// REGRESS steps; the run writes the package's setup and data, starts its
// driver and reads back what its steps leave.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::imputation_bridge {

inline constexpr std::string_view kDefaultRootName = "MYDATA";

// The command's option block, kept for the session. Positions are 1-based
// indexes into the analysis variables, the first variable_count entries of
// variable_list; "first" fields are 1-based indexes into variable_list, where
// the sub-lists follow the analysis variables. A 0 entry in the interaction,
// contrast and predictor lists separates the two factors of a product.
struct QuorvexOptions {
    std::vector<int> variable_list;  // VariableList: variable numbers, then the sub-lists
    int variable_count = 0;          // analysis variables
    int list_end = 0;                // entries of variable_list in use
    int continuous_count = 0;        // the first entries
    int categorical_first = 0, categorical_count = 0;
    int count_vars_first = 0, count_vars_count = 0;
    int mixed_first = 0, mixed_count = 0;
    int transfer_first = 0, transfer_count = 0;
    int weight_position = 0, cluster_position = 0, stratum_position = 0;  // 0: none

    int interact_first = 0, interact_count = 0;
    int iterations = 2;   // 0 or less: none
    int multiples = 0;
    int seed = -1;        // -1: none
    bool perturb_sir = false;
    std::string bounds_text, restrict_text, estimates_text;  // without their quotes
    int bounds_length = 0, restrict_length = 0, estimates_length = 0;

    int means_first = 0, means_count = 0;
    int table_first = 0, table_count = 0;
    int by_first = 0, by_count = 0;
    int pair_first = 0, pair_count = 0;  // numbers as typed
    int diff_first = 0, diff_count = 0;  // numbers as typed
    int contrast_first = 0, contrast_count = 0;
    bool describe_requested = false;

    int dependent_position = 0;
    int predictor_first = 0, predictor_count = 0;
    int categorical_predictor_first = 0, categorical_predictor_count = 0;
    int regress_by_first = 0, regress_by_count = 0;
    bool regress_requested = false;
    bool no_intercept = false;
    std::string link_statement = "LINEAR;  ";  // a row of LinkStatementTable
    int censor_position = 0;
    std::string censor_code_text;
    int offset_count_position = 0, offset_code_position = 0;
    std::string offset_count_text, offset_code_text;  // as typed in the dialog
    bool write_predout = false, write_repout = false, write_estout = false;
    int id_position = 0;
    std::string maxp_text, minrsqd_text, maxlogi_text, mincodi_text;  // as written in the setup
    bool display_coefficients = false;
    std::string print_statement = "PRINT STANDARD;";
    std::string root_name = std::string(kDefaultRootName);

    int recode_number = 0;
    int listing_level = 0;  // of the input dictionary
    int input_set = 0;
    int record_length = 0;  // bytes per exported case: 8 per analysis variable
    bool impute_requested = false;

    // VariableList(position), 1-based.
    int entry(int position) const { return variable_list[static_cast<std::size_t>(position - 1)]; }
    int& entry(int position) { return variable_list[static_cast<std::size_t>(position - 1)]; }
};

QuorvexOptions& quorvex_options();

// The command entry.
void run_quorvex_command();

// Options from the run file or dialog 214, then the heading, the duplicate
// check, GETDIC and SETDIC of DICTIN; AbortFlag when the command ends.
void read_quorvex_options();

// The analysis-variable checks. Messages name the caller's list ("Dependent"):
// "<name> variable <n> invalid or not available", R<n> for a recode variable.

// Replaces a variable number by its position among the analysis variables;
// 0 stays 0. Returns the status: 0, or -1 (reported) when it is not one.
int find_selected_variable(int& value, std::string_view name);

// The same for count entries of variable_list from `first`; 0 entries stay.
// Without analysis variables every entry is reported.
int find_selected_variables(int first, int count, std::string_view name);

// Refuses the count entries from `first` that already are analysis variables
// ("... already included; can't be more than one type.", AbortFlag). Checks
// nothing while AbortFlag is set.
void reject_already_selected(std::string_view name, int first, int count);

// The message refusing a root name, or empty for a good one: 1 to 24
// letters, digits or underscores, not ending in a step name.
std::string root_name_refusal(std::string_view root);

// The message refusing a BOUNDS, RESTRICT or ESTIMATES text that holds ";" or
// "%" outside double quotes, or empty.
std::string statement_text_refusal(std::string_view keyword, std::string_view text);

}  // namespace kalv::imputation_bridge
