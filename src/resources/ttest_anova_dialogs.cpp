// Dialogs 170 (T-TEST) and 171 (ANOVA): each is shown once per analysis; the
// general controls are read with the first analysis and disabled afterwards.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/ttest_anova_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// 170: the options of T-TEST. Labels of fields are static texts (-1); the
// analysis group has a caption ("Analysis n").
constexpr ControlDefinition kTtestControls[] = {
    // General controls.
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kRepetitionExamplesButton, Button, "Repetition statement (press for examples)", ""},
    {kRepetitionField, Edit, "", ""},
    {kUsePreviousRepetitionButton, Button, "Use previous", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    // One analysis.
    {ttest::kAnalysisCaption, Label, "Analysis 1", ""},
    {ttest::kTabularBox, CheckBox, "Use tabular form", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Hypothesized mean", ""},
    {ttest::kMeanField, Edit, "", "0.0"},
    {-1, Label, "Group variable (optional)", ""},
    {ttest::kGroupVariableField, Edit, "", ""},
    {-1, Label, "Group 1 Value", ""},
    {ttest::kGroup1Field, Edit, "", "1"},
    {-1, Label, "Group 2 Value", ""},
    {ttest::kGroup2Field, Edit, "", "2"},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
    {kDoneButton, Button, "DONE", ""},
};

// 171: the options of ANOVA, laid out as 170.
constexpr ControlDefinition kAnovaControls[] = {
    // General controls.
    {kFilterButton, Button, "Filter/Job Title", ""},
    {kRepetitionExamplesButton, Button, "Repetition statement (press for examples)", ""},
    {kRepetitionField, Edit, "", ""},
    {kUsePreviousRepetitionButton, Button, "Use previous", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {-1, Label, "Repetition variable", ""},
    {kRepvarField, Edit, "", ""},
    {-1, Label, "Largest dependent variable code allowed", ""},
    {anova::kLargestCodeField, Edit, "", "10"},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    // One analysis.
    {anova::kAnalysisCaption, Label, "Analysis 1", ""},
    {-1, Label, "Dependent variables, e.g., V1-V3,V5,R6 or ? to browse", ""},
    {anova::kDependentField, Edit, "", ""},
    {-1, Label, "Independent variables, e.g., V1-V3,R5,R6 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {anova::kDeleteMd1Box, CheckBox, "Delete cases where equal to MD1", ""},
    {anova::kDeleteMd2Box, CheckBox, "Delete cases where equal to MD2", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kHelpButton, Button, "HELP", ""},
    {kDoneButton, Button, "DONE", ""},
};

// Lists the two dialogs with their titles and control lists. The common kVariablesField changes
// its role between them: in 170 it holds the variables to be analysed, in 171 the independent
// variables, with the dependent ones in anova::kDependentField. The starting texts of 170 agree
// with the keyword defaults of the T-TEST analysis statement: mean "0.0", group codes "1" and "2".
// They are written out separately in both places, so a changed default has to be changed in each.
// Dialog 171 starts its largest code at "10".
constexpr DialogDefinition kTtestAnovaDialogs[] = {
    {ttest::kTtestDialog, "Hypothesis Testing", kTtestControls},
    {anova::kAnovaDialog, "One-way Analysis of Variance (ANOVA)", kAnovaControls},
};

}  // namespace

// Returns a non-owning view of both definitions, T-TEST first and ANOVA second. The array behind
// it is private to this source file and lives for the whole run, so the view can be stored and
// passed on by value at little cost, and callers cannot alter the definitions through it. Since
// the array is a compile-time constant, no set-up call has to come first. The return type fixes no
// length, so adding a dialog changes the size callers see, from 2 to 3, but not the declaration.
std::span<const DialogDefinition> ttest_anova_dialog_definitions() { return kTtestAnovaDialogs; }

}  // namespace kalv::resources
