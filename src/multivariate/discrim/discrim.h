// DISCRIM: discriminant analysis of raw data, complete or forward/backward
// stepwise, with canonical discriminant functions, a classification of the
// cases and an optional SCORES recode file for the first function.
#pragma once

#include "platform/dialogs/dialog.h"

#include <string>
#include <vector>

namespace kalv::multivariate {

// The options of one run and where GETDIC put the variables.
struct DiscrimModuleData {
    std::vector<int> VariableList;  // analysis variables ascending, then group, weight, repetition
    int VariableCount = 0;          // analysis variables
    int GroupVariable = 0;
    int GroupCount = 0;
    int WeightVariable = 0;
    int RecodeNumber = 0;
    int RepetitionVariable = 0;
    int ListingLevel = 0;
    bool PrintSscp = false;
    bool PrintTotal = false;  // the T matrix
    bool PrintMeans = false;
    bool Stepwise = false;
    bool Backward = false;
    bool ProbabilityCriteria = false;
    double Ain = 0.0;
    double Aout = 0.0;
    double Fin = 0.0;
    double Fout = 0.0;
    double Level = 1.0;       // multicollinearity threshold
    bool Scores = false;
    bool Proportional = false;  // classification by observed group sizes
    // 1-based positions in VariableList; 0 when not given.
    int GroupPosition = 0;
    int WeightPosition = 0;
    int RepetitionPosition = 0;
    int ListedCount = 0;
    int UnitSet = 0;
    std::vector<std::string> GroupLabels;  // groups 1..G, then "Pooled Sample"
    // The final model of the last block analysed, for the classification:
    // its positions among the analysis variables (0-based), the raw
    // coefficients of its first function, and the block's group counts.
    std::vector<int> FinalModel;
    std::vector<double> FirstFunction;
    std::vector<int> LastCounts;
};

DiscrimModuleData& discrim_module_data();

// The dialog's criterion values, kept for the session: a blank field keeps
// the value of the run before.
struct DiscrimDialogMemory {
    double Ain = 0.025;
    double Aout = 0.025;
    double Fin = 0.0;
    double Fout = 0.0;
};

DiscrimDialogMemory& discrim_dialog_memory();

// The label of group g (1-based) of `group_count`: "Group " and the group's
// name, an ordinal for an unnamed group, and "<name> GROUP" for names with an
// ordinal-looking ending; group_count + 1 is "Pooled Sample".
std::string discrim_group_label(int group, int group_count);

// The options from dialog 216 or the run file, checked; the heading printed,
// the dictionary opened and the labels built. AbortFlag on failure.
void read_discrim_options();

// Enables the criterion controls that fit the method or criterion chosen.
void handle_discrim_dialog(platform::Dialog& dialog, int control);

// The command entry.
void run_discrim_command();

}  // namespace kalv::multivariate
