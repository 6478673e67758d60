// ITEM_ANALYSIS: the items of a test or scale as the data hold them, summed
// into each respondent's test score: a respondent summary, a test summary
// (mean, variance, K-R reliability, Cronbach's alpha) and a summary of each
// item with its item-rest correlation, per run of equal repetition values.
#pragma once

#include <vector>

namespace kalv::factor {

// The command's block, kept for the session.
struct ItemAnalysisModuleData {
    int id_position = 0;          // in the variable list and CaseValues; 0 none
    bool respondent_summary = false;
    int repetition_position = 0;  // 0 none
    int item_count = 0;
    int item_decimals = 0;        // the most decimals of an item in the dictionary
    int selected_variable_count = 0;
    int input_set = 0;
    int recode_number = 0;
    bool list_dictionary = false;
    bool list_labels = false;
    std::vector<int> variable_list;  // the items, then the ID and repetition variables
};

ItemAnalysisModuleData& item_analysis_module_data();

// The command entry.
void run_item_analysis_command();

// Reads the options (dialog 168 or the run file) and readies the data pass;
// AbortFlag set when the command ends.
void read_item_analysis_options();

// The data pass and the summaries of every group.
void analyse_items();

}  // namespace kalv::factor
