// 192: one analysis of FACTOR_ANALYSIS per showing. The general options
// (input, weight, printing, deletion) are read with the first analysis and
// shown disabled on later showings; the analysis' group has a caption
// ("Analysis n"). The varimax and oblimin groups are enabled by their check
// boxes.
#include "resources/common_controls.h"
#include "resources/dialog_definition.h"
#include "resources/factor_analysis_controls.h"

namespace kalv::resources {
namespace {

using enum ControlKind;
using namespace common;

// Several captions occur more than once: "Matrix number" stands for the input matrix, the factor
// matrix, the varimax matrix and the oblimin matrix. Only the id tells such fields apart, so code
// must look controls up by id and never by caption. A label stands directly before the field it
// describes, which means that moving an Edit row without its label leaves the label in front of
// another field. Rows with id -1 are plain captions that cannot be addressed singly.
constexpr ControlDefinition kFactorAnalysisControls[] = {
    {kFilterButton, Button, "Filter/Job Title", ""},
    {-1, Label, "Use", ""},
    {-1, Label, "Matrix number", ""},
    {kMatrixNumberField, Edit, "", ""},
    {-1, Label, "Recode number", ""},
    {kRecodeField, Edit, "", ""},
    {-1, Label, "Weight variable", ""},
    {kWeightField, Edit, "", ""},
    {kNoDictionaryRadio, RadioButton, "No dictionary", "1", 1},
    {kDictionaryRadio, RadioButton, "Dictionary", "", 1},
    {kDictionaryLabelsRadio, RadioButton, "Dictionary with value labels", "", 1},
    {-1, Label, "Display", ""},
    {factor_analysis::kCorrelationsBox, CheckBox, "Correlations", ""},
    {factor_analysis::kSquaredLoadingsBox, CheckBox, "Squared loadings", ""},
    {factor_analysis::kVectorsBox, CheckBox, "Vectors", ""},
    {-1, Label, "Raw data input only", ""},
    {factor_analysis::kCrossProductsBox, CheckBox, "Cross-products", ""},
    {factor_analysis::kMomentsBox, CheckBox, "Moments", ""},
    {factor_analysis::kMeansBox, CheckBox, "Means and Std. Dev.", ""},
    {factor_analysis::kPairedBox, CheckBox, "Paired statistics", ""},
    {-1, Label, "Missing-data", ""},
    {kCasewiseRadio, RadioButton, "Casewise deletion", "1", 2},
    {factor_analysis::kPairwiseDeletionRadio, RadioButton, "Pairwise deletion", "", 2},
    {factor_analysis::kAnalysisCaption, Label, "Analysis 1", ""},
    {-1, Label, "Variables, e.g., V1-V3,V5 or ? to browse", ""},
    {kVariablesField, Edit, "", ""},
    {-1, Label, "Max factors", ""},
    {factor_analysis::kMaxFactorsField, Edit, "", ""},
    {-1, Label, "Max diagonalization cycles per eigenvalue", ""},
    {factor_analysis::kEigenCyclesField, Edit, "", ""},
    {-1, Label, "Criterion for number of factors", ""},
    {factor_analysis::kKaiserBox, CheckBox, "Kaiser", ""},
    {-1, Label, "Min % variance", ""},
    {factor_analysis::kMinVarianceField, Edit, "", ""},
    {-1, Label, "Number of residual matrices to display", ""},
    {factor_analysis::kResidualsField, Edit, "", ""},
    {-1, Label, "Principal-axes factor matrix", ""},
    {factor_analysis::kMatrixWriteBox, CheckBox, "Write to file", ""},
    {-1, Label, "Matrix number", ""},
    {factor_analysis::kFactorMatrixField, Edit, "", ""},
    {-1, Label, "Scores first recode variable", ""},
    {factor_analysis::kScoresField, Edit, "", ""},
    {-1, Label, "Title", ""},
    {factor_analysis::kTitleField, Edit, "", ""},
    {-1, Label, "Initial estimates", ""},
    {factor_analysis::kUnitiesRadio, RadioButton, "Unities", "1", 3},
    {factor_analysis::kSquaredMultipleRadio, RadioButton, "Squared multiple correlations", "", 3},
    {factor_analysis::kEstimatesRadio, RadioButton, "Estimates", "", 3},
    {factor_analysis::kEstimatesField, Edit, "", ""},
    {-1, Label, "Communalities", ""},
    {-1, Label, "Max cycles", ""},
    {factor_analysis::kCommunalityCyclesField, Edit, "", ""},
    {-1, Label, "Convergence criterion", ""},
    {factor_analysis::kCommunalityConvergenceField, Edit, "", "0.005"},
    {factor_analysis::kZeroCommunalitiesBox, CheckBox, "Allow communalities to drop to zero", ""},
    {factor_analysis::kVarimaxBox, CheckBox, "Varimax rotation", ""},
    {-1, Label, "Matrix number", ""},
    {factor_analysis::kVarimaxMatrixField, Edit, "", ""},
    {factor_analysis::kVarimaxWriteBox, CheckBox, "Write to file", ""},
    {-1, Label, "Scores first recode variable", ""},
    {factor_analysis::kVarimaxScoresField, Edit, "", ""},
    {factor_analysis::kVarimaxNormalizeBox, CheckBox, "Normalize before rotating", "1"},
    {-1, Label, "Number of no change cycles for convergence", ""},
    {factor_analysis::kVarimaxNoChangeField, Edit, "", "3"},
    {-1, Label, "Max cycles", ""},
    {factor_analysis::kVarimaxCyclesField, Edit, "", "50"},
    {-1, Label, "Min angle", ""},
    {factor_analysis::kVarimaxMinAngleField, Edit, "", "0.00116"},
    {-1, Label, "Convergence criterion", ""},
    {factor_analysis::kVarimaxConvergenceField, Edit, "", "0.0000001"},
    {-1, Label, "Title", ""},
    {factor_analysis::kVarimaxTitleField, Edit, "", ""},
    {factor_analysis::kObliminBox, CheckBox, "Oblimin rotation", ""},
    {-1, Label, "Matrix number", ""},
    {factor_analysis::kObliminMatrixField, Edit, "", ""},
    {factor_analysis::kObliminWriteBox, CheckBox, "Write to file", ""},
    {-1, Label, "Scores first recode variable", ""},
    {factor_analysis::kObliminScoresField, Edit, "", ""},
    {factor_analysis::kObliminNormalizeBox, CheckBox, "Normalize before rotating", "1"},
    {-1, Label, "Number of no change cycles for convergence", ""},
    {factor_analysis::kObliminNoChangeField, Edit, "", "3"},
    {-1, Label, "Max cycles", ""},
    {factor_analysis::kObliminCyclesField, Edit, "", "100"},
    {-1, Label, "Convergence criterion", ""},
    {factor_analysis::kObliminConvergenceField, Edit, "", "0.05"},
    {-1, Label, "Gamma", ""},
    {factor_analysis::kObliminGammaField, Edit, "", "0.5"},
    {-1, Label, "Min root", ""},
    {factor_analysis::kObliminMinRootField, Edit, "", ""},
    {-1, Label, "Convergence constant for eigenvector solution", ""},
    {factor_analysis::kObliminToleranceField, Edit, "", "0.0001"},
    {-1, Label, "Title", ""},
    {factor_analysis::kObliminTitleField, Edit, "", ""},
    {kHelpButton, Button, "HELP", ""},
    {kOkButton, Button, "OK", ""},
    {kCancelButton, Button, "Cancel", ""},
    {kDoneButton, Button, "DONE", ""},
};

// One definition serves every analysis. The tables are constexpr, so the disabled general options
// and the new "Analysis n" caption of later showings have to be applied to the dialog on screen;
// these rows keep describing the first showing. Radio groups 1 to 3 start at No dictionary,
// Casewise deletion and Unities, and both Normalize boxes start ticked. The initial cycle counts
// repeat the defaults in FactorAnalysisKeywordSpecs: 3 and 50 for varimax, 3 and 100 for oblimin.
// Whoever changes one of these numbers should look at the other place too, since no check ties
// them together.
constexpr DialogDefinition kFactorAnalysisDialogs[] = {
    {factor_analysis::kFactorDialog, "Factor Analysis", kFactorAnalysisControls},
};

}  // namespace

// The real-valued fields differ from the counts above: their table defaults are 0, while the
// dialog starts with numbers such as 0.00116 for the varimax angle or 0.5 for gamma. Those
// starting values therefore exist only in the control rows. The function exposes arrays that have
// internal linkage; the returned span covers static storage, owns nothing and has the length of
// kFactorAnalysisDialogs, at present 1.
std::span<const DialogDefinition> factor_analysis_dialog_definitions() { return kFactorAnalysisDialogs; }

}  // namespace kalv::resources
