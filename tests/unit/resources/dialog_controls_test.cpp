// The dialog definitions against the code that addresses their controls by
// name: every control a command reads, sets or waits for is in its dialog,
// so that a row that went missing fails here rather than ending a run.
#include "resources/dialog_definition.h"

#include "resources/aggregation_merge_controls.h"
#include "resources/cancorr_controls.h"
#include "resources/cap_controls.h"
#include "resources/change_response_controls.h"
#include "resources/cluster_controls.h"
#include "resources/common_controls.h"
#include "resources/compare_controls.h"
#include "resources/concheck_controls.h"
#include "resources/core_controls.h"
#include "resources/descriptive_controls.h"
#include "resources/discrim_controls.h"
#include "resources/export_controls.h"
#include "resources/factor_analysis_controls.h"
#include "resources/import_controls.h"
#include "resources/index_reliability_controls.h"
#include "resources/item_analysis_controls.h"
#include "resources/listdata_controls.h"
#include "resources/logit_linear_controls.h"
#include "resources/manova_controls.h"
#include "resources/matrans_controls.h"
#include "resources/mca_controls.h"
#include "resources/minissa_controls.h"
#include "resources/mna_controls.h"
#include "resources/monanova_controls.h"
#include "resources/quorvex_controls.h"
#include "resources/regression_controls.h"
#include "resources/search_controls.h"
#include "resources/session_controls.h"
#include "resources/tables_controls.h"
#include "resources/transform_dictionary_controls.h"
#include "resources/ttest_anova_controls.h"
#include "resources/wildcode_controls.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <vector>

namespace kalv::resources {
namespace {

// Answers whether a dialog holds a control number by walking its control list from the front and
// stopping at the first match. Both coverage tests below rest on it. The dialog comes by
// reference, so callers must have ruled out a null lookup result before they dereference it.
// Standing in the unnamed namespace, the function is local to this translation unit and cannot
// clash at link time with a helper of the same name in another test.
bool has_control(const DialogDefinition& dialog, int control) {
    // The loop binds by const reference, so no definition is copied while searching. A plain
    // linear scan is enough here, since a dialog has a modest number of controls and the order in
    // which they are defined has no bearing on the answer. With no controls at all the body never
    // runs and the result is false.
    for (const ControlDefinition& c : dialog.controls) {
        // Only the number is compared, so a control of the wrong kind under the right number still
        // counts as present. Given controls numbered 10, 20 and 30, asking for 20 returns on the
        // second turn and 30 is not looked at. The number -1 gets no special treatment here,
        // unlike in the uniqueness test: asking for it would succeed on any control carrying it,
        // so it does not belong in a list of addressed controls.
        if (c.id == control) return true;
    }
    // Reached only after the whole list has been compared, so false means the number is truly
    // absent from this dialog. It says nothing about other dialogs, which may well have a control
    // under the same number.
    return false;
}

// Each dialog with the controls its command addresses.
struct Case {
    // The dialog's number, the key handed to the lookup and also what the failure messages print.
    // It must stay the first member, because the table below fills this aggregate by position: the
    // dialog first, then the braced list.
    int dialog;
    // A vector because the lengths differ widely, from the single title field of the title dialog
    // to the dozens of entries for tables. The list is a subset of the dialog: controls that are
    // in the dialog but not here go unnoticed by the test. Order is free, and a number listed
    // twice would merely be looked up twice. An entry with an empty list would check only that the
    // dialog exists.
    std::vector<int> controls;
};

// One row per dialog, in no significant order. When a command starts to address another control,
// add it to that dialog's row, since nothing here derives the lists from the command code. Keep
// the namespace qualifiers: the same short name recurs, as with kStatementDialog in both
// dictionary and recode. Some dialogs list a control of their own where others list a common one,
// such as anovar::kLabelsRadio, lifetable::kLifetableRepvarField, manova::kManovaNoDictionaryRadio
// and quorvex::kWeightField, so do not swap these for the common names. The Assign Files dialogs
// are absent because a separate test computes their numbers.
const Case kCases[] = {
    {search::kMainDialog,
     {common::kDictionaryRadio, common::kDictionaryLabelsRadio, common::kWeightField,
      common::kRecodeField, common::kFilterButton, search::kRegressionRadio,
      search::kChiRadio, search::kTauRadio, search::kTraceBox, search::kFullTraceBox,
      search::kFirstGroupBox, search::kFinalGroupsBox, search::kSummaryTablesBox,
      search::kTreeBox, search::kDependentField, search::kCovariateField, search::kIdField,
      search::kMinimumField, search::kMaximumField, search::kExplainedField,
      search::kNullField, search::kSymmetryField, search::kOutlierField,
      search::kResidualsField, search::kGroupField}},
    {search::kPredictorDialog,
     {common::kVariablesField, common::kDoneButton, search::kPredictorCaption,
      search::kPredictorCodesField, search::kMonotonicRadio, search::kFreeRadio,
      search::kSelectedRadio, search::kRankField}},
    {search::kSplitDialog,
     {common::kDoneButton, search::kSplitCaption, search::kSplitGroupField,
      search::kSplitVariableField, search::kSplitCodesField}},
    {regression::kRegressionDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kWeightField, common::kRepvarField, common::kRecodeField,
      common::kFilterButton, common::kMatrixNumberField, common::kDoneButton,
      regression::kDescriptionField, regression::kCorrelationsBox,
      regression::kCoefficientCovariancesBox, regression::kMomentsBox, regression::kMeansBox,
      regression::kCrossProductsBox, regression::kDurbinWatsonBox,
      regression::kRegressionCaption, regression::kDependentField, regression::kZeroBox,
      regression::kResidualsBox, regression::kStepwiseBox, regression::kProbabilityRadio,
      regression::kFLevelRadio, regression::kProbabilityEnterField,
      regression::kProbabilityRemoveField, regression::kFEnterField,
      regression::kFRemoveField, regression::kForceField}},
    {logit_linear::kLogitDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kWeightField, common::kRecodeField, common::kFilterButton,
      common::kMatrixNumberField, logit_linear::kDependentField, logit_linear::kModel1Field,
      logit_linear::kDescriptionField, logit_linear::kOutputMatrixField,
      logit_linear::kMatrixTitleField, logit_linear::kPopulationRadio,
      logit_linear::kLogitBox, logit_linear::kLinearBox, logit_linear::kSurfaceBox,
      logit_linear::kCriterionField, logit_linear::kIterationsField,
      logit_linear::kDependentMd1Box, logit_linear::kDependentMd2Box,
      logit_linear::kPredictorMd1Box, logit_linear::kPredictorMd2Box,
      logit_linear::kResidualsBox}},
    {mca::kMcaDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kWeightField, common::kRecodeField, common::kFilterButton,
      mca::kDependentField, mca::kDeleteMd1Box, mca::kDeleteMd2Box, mca::kMeanRadio,
      mca::kCutoffRadio, mca::kRatioRadio, mca::kIterationsField, mca::kCriterionField,
      mca::kTablesBox, mca::kTraceBox, mca::kResidualsBox}},
    {mna::kMnaDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kWeightField, common::kRecodeField, common::kFilterButton,
      mna::kDependentField, mna::kPredictorCodesField, mna::kDependentCodesField,
      mna::kDependentMd1Box, mna::kDependentMd2Box, mna::kPredictorMd1Box,
      mna::kPredictorMd2Box, mna::kResidualsBox}},
    {aggregation::kAggregationDialog,
     {common::kVariablesField, common::kOutputRadio, common::kOutputLabelsRadio,
      common::kDictionaryRadio, common::kDictionaryLabelsRadio, common::kWeightField,
      common::kRecodeField, common::kFilterButton, common::kDoneButton,
      common::kNoDictionaryRadio, common::kNoOutputRadio, aggregation::kIdField,
      aggregation::kFirstAggregateField, aggregation::kSubsetCountsBox,
      aggregation::kStatementCaption, aggregation::kTransferBox, aggregation::kCountBox,
      aggregation::kWeightSumBox, aggregation::kMinimumBox, aggregation::kMaximumBox,
      aggregation::kSumBox, aggregation::kMeanBox, aggregation::kVarianceBox,
      aggregation::kStandardDeviationBox}},
    {merge::kMergeDialog,
     {common::kVariablesField, common::kOutputRadio, common::kOutputLabelsRadio,
      common::kDictionaryRadio, common::kDictionaryLabelsRadio, common::kFilterButton,
      merge::kIdField, merge::kFileTwoField, merge::kRenumberField,
      merge::kIntersectionRadio, merge::kUnionRadio, merge::kManyToOneBox, merge::kMd2Radio,
      merge::kNinesRadio, merge::kUnmatchedBox}},
    {concheck::kConcheckDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kRecodeField, common::kFilterButton, common::kDoneButton,
      common::kNoDictionaryRadio, concheck::kIdField, concheck::kMaximumField,
      concheck::kDisplayField, concheck::kConditionCaption, concheck::kTestField,
      concheck::kNameField}},
    {wildcode::kWildcodeDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kRecodeField, common::kFilterButton, common::kDoneButton,
      common::kNoDictionaryRadio, wildcode::kIdField, wildcode::kMaxErrorsField,
      wildcode::kSpecificationCaption, wildcode::kMinimumField, wildcode::kMaximumField,
      wildcode::kCodesField, wildcode::kValidRadio}},
    {listdata::kListdataDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kRecodeField, common::kFilterButton, listdata::kCheckBox,
      listdata::kFirstCaseField, listdata::kLastCaseField, listdata::kIncrementField,
      listdata::kDoubleSpaceBox, listdata::kLeadingZerosBox, listdata::kRecodeDecimalsField}},
    {listdata::kListdictDialog,
     {common::kVariablesField, listdata::kJobTitleField, listdata::kLabelsBox}},
    {transform::kTransformDialog,
     {common::kVariablesField, common::kOutputRadio, common::kOutputLabelsRadio,
      common::kDictionaryRadio, common::kDictionaryLabelsRadio, common::kRecodeField,
      common::kFilterButton, common::kDoneButton, common::kNoDictionaryRadio,
      common::kNoOutputRadio, transform::kOptionVariablesField,
      transform::kDefaultOriginalRadio, transform::kDefaultFloatingRadio,
      transform::kDefaultIntegerRadio, transform::kDefaultCharacterRadio,
      transform::kSpecificationCaption, transform::kWidthField, transform::kDecimalsField,
      transform::kCharacterRadio, transform::kIntegerRadio, transform::kFloatingRadio,
      transform::kAlphabeticRadio, transform::kDefaultSpecificationType}},
    {dictionary::kOptionsDialog,
     {common::kVariablesField, common::kOutputRadio, common::kOutputLabelsRadio,
      common::kDictionaryRadio, common::kDictionaryLabelsRadio, common::kJobTitleButton,
      common::kNoDictionaryRadio, common::kNoOutputRadio, dictionary::kRenumberField,
      dictionary::kReferencesBox}},
    {dictionary::kStatementDialog,
     {common::kVariablesField, common::kDoneButton, dictionary::kNameField,
      dictionary::kLocationField, dictionary::kWidthField, dictionary::kDecimalsField,
      dictionary::kCharacterRadio, dictionary::kIntegerRadio, dictionary::kFloatingRadio,
      dictionary::kAlphabeticRadio, dictionary::kOriginalTypeRadio, dictionary::kMd1Field,
      dictionary::kMd2Field, dictionary::kIdField, dictionary::kReferenceField,
      dictionary::kLabelsField}},
    {minissa::kMinissaDialog,
     {common::kVariablesField, common::kJobTitleButton, common::kMatrixNumberField,
      minissa::kAddptsMatrixField, minissa::kConfigMatrixField, minissa::kMinDimsField,
      minissa::kMaxDimsField, minissa::kMaxTiesField, minissa::kMissingCodeField,
      minissa::kSimilaritiesRadio, minissa::kEuclideanRadio, minissa::kKruskalRadio,
      minissa::kGlobalRadio, minissa::kEqualTiesRadio, minissa::kLargeTiesRadio,
      minissa::kSmallTiesRadio, minissa::kTieValueField, minissa::kInputMatrixBox,
      minissa::kDistanceMatrixBox, minissa::kInputConfigBox, minissa::kOutputMatrixField,
      minissa::kWriteBox, minissa::kTitleField}},
    {cap::kCapDialog,
     {common::kJobTitleButton, common::kMatrixNumberField, cap::kCenterBox,
      cap::kNormalizeBox, cap::kPrincipalAxesBox, cap::kVarimaxBox, cap::kDegreesField,
      cap::kFirstRotationField, cap::kSecondRotationField, cap::kAddField,
      cap::kTranslationField, cap::kDistancesBox, cap::kScalarsBox, cap::kOrderBox,
      cap::kPrintEachBox, cap::kPlotEachBox, cap::kWriteBox, cap::kOutputNumberField}},
    {matrans::kMatransDialog,
     {common::kJobTitleButton, common::kMatrixNumberField, matrans::kCasesField,
      matrans::kRowsField, matrans::kColumnsField, matrans::kInputMatrixBox,
      matrans::kOutputMatrixBox, matrans::kRectangularBox, matrans::kTitleField,
      matrans::kOutputNumberField, matrans::kWriteBox, matrans::kAbsoluteRadio,
      matrans::kDissimilarity1Radio, matrans::kDissimilarity2Radio,
      matrans::kDissimilarity3Radio, matrans::kDissimilarity4Radio, matrans::kReverseRadio,
      matrans::kSquareRadio, matrans::kPositiveRadio}},
    {monanova::kMonanovaDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kRepvarField, common::kRecodeField, common::kFilterButton,
      monanova::kDependentField, monanova::kConvergenceField, monanova::kStressMinimumField,
      monanova::kMaxCyclesField, monanova::kMaxRecordsField, monanova::kStandardRadio,
      monanova::kPrimaryRadio}},
    {compare::kCompareDialog,
     {common::kJobTitleButton, common::kMatrixNumberField, compare::kContractBox,
      compare::kPlotField, compare::kResidualMatrixField, compare::kRotatedMatrixField,
      compare::kWriteBox, compare::kProblemNameField, compare::kProblemRowsField,
      compare::kProblemColumnsField, compare::kProblemReflectField,
      compare::kProblemZeroRadio, compare::kTargetMatrixField, compare::kTargetNameField,
      compare::kTargetRowsField, compare::kTargetColumnsField, compare::kTargetReflectField,
      compare::kTargetZeroRadio}},
    {ttest::kTtestDialog,
     {common::kVariablesField, common::kRepetitionField, common::kDictionaryRadio,
      common::kDictionaryLabelsRadio, common::kWeightField, common::kRepvarField,
      common::kRecodeField, common::kFilterButton, common::kRepetitionExamplesButton,
      common::kDoneButton, common::kUsePreviousRepetitionButton, common::kNoDictionaryRadio,
      ttest::kAnalysisCaption, ttest::kTabularBox, ttest::kMeanField,
      ttest::kGroupVariableField, ttest::kGroup1Field, ttest::kGroup2Field}},
    {anova::kAnovaDialog,
     {common::kVariablesField, common::kRepetitionField, common::kDictionaryRadio,
      common::kDictionaryLabelsRadio, common::kWeightField, common::kRepvarField,
      common::kRecodeField, common::kFilterButton, common::kRepetitionExamplesButton,
      common::kDoneButton, common::kUsePreviousRepetitionButton, common::kNoDictionaryRadio,
      anova::kLargestCodeField, anova::kAnalysisCaption, anova::kDependentField,
      anova::kDeleteMd1Box, anova::kDeleteMd2Box}},
    {tables::kTablesDialog,
     {common::kVariablesField, common::kRepetitionField, common::kDictionaryRadio,
      common::kDictionaryLabelsRadio, common::kWeightField, common::kRepvarField,
      common::kRecodeField, common::kFilterButton, common::kRepetitionExamplesButton,
      common::kDoneButton, common::kUsePreviousRepetitionButton, common::kNoDictionaryRadio,
      tables::kNewPageBox, tables::kAnalysisCaption, tables::kStratumField,
      tables::kTitleField, tables::kRowPercentBox, tables::kColumnPercentBox,
      tables::kTotalPercentBox, tables::kRanksBox, tables::kSingleSpaceBox,
      tables::kUnweightedBox, tables::kDeleteMd1Box, tables::kDeleteMd2Box,
      tables::kChiSquareBox, tables::kGoodnessOfFitBox, tables::kExpectedField,
      tables::kFisherBox, tables::kSpearmanBox, tables::kKendallWBox, tables::kFriedmanBox,
      tables::kKolmogorovSmirnovBox, tables::kMannWhitneyBox, tables::kCochranQBox,
      tables::kKruskalWallisBox, tables::kOrdinalBox, tables::kSignBox, tables::kWilcoxonBox,
      tables::kKappaBox, tables::kKappaMatrixField, tables::kGiniBox, tables::kNominalBox,
      tables::kNtilesField, tables::kSuppressTableBox, tables::kSuppressGridBox,
      tables::kSuppressRowCodesBox, tables::kSuppressColumnCodesBox, tables::kCombineBox,
      tables::kConcatenateBox, tables::kMatrixOutputBox}},
    {ustats::kUstatsDialog,
     {common::kVariablesField, common::kRepetitionField, common::kDictionaryRadio,
      common::kDictionaryLabelsRadio, common::kWeightField, common::kRepvarField,
      common::kRecodeField, common::kFilterButton, common::kRepetitionExamplesButton,
      common::kUsePreviousRepetitionButton, ustats::kGroupVariablesField,
      ustats::kDecimalsField, ustats::kZscoresBox, ustats::kSumBox, ustats::kMeanBox,
      ustats::kStdDevBox, ustats::kSkewBox, ustats::kKurtosisBox, ustats::kCofVarBox,
      ustats::kRangeBox}},
    {correlations::kCorrelationsDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kWeightField, common::kRepvarField, common::kRecodeField,
      common::kCasewiseRadio, common::kFilterButton, correlations::kRegressionBox,
      correlations::kPartWholeBox, correlations::kCovariancesBox,
      correlations::kPairedStatisticsBox, correlations::kPairedNBox,
      correlations::kCrossProductsBox, correlations::kPartialsBox, correlations::kLevelField,
      correlations::kMatrixField, correlations::kWriteBox,
      correlations::kCovarianceMatrixField, correlations::kCwriteBox}},
    {lifetable::kLifetableDialog,
     {common::kDictionaryRadio, common::kDictionaryLabelsRadio, common::kWeightField,
      common::kRecodeField, common::kFilterButton, lifetable::kDurationVariableField,
      lifetable::kDurationCodesField, lifetable::kTerminationVariableField,
      lifetable::kTerminationCodesField, lifetable::kLifetableRepvarField,
      lifetable::kDataMatrixBox, lifetable::kCategoryRatesBox}},
    {scatterplot::kScatterplotDialog,
     {common::kHelpButton, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kWeightField, common::kRecodeField, common::kFilterButton, common::kDoneButton,
      scatterplot::kPlotCaption, scatterplot::kLabelField, scatterplot::kXField,
      scatterplot::kYField, scatterplot::kXMinimumField, scatterplot::kXMaximumField,
      scatterplot::kXIncrementField, scatterplot::kYMinimumField,
      scatterplot::kYMaximumField, scatterplot::kYIncrementField}},
    {anovar::kAnovarDialog,
     {common::kVariablesField, common::kRepetitionField, common::kDictionaryRadio,
      common::kWeightField, common::kRepvarField, common::kRecodeField,
      common::kFilterButton, common::kRepetitionExamplesButton,
      common::kUsePreviousRepetitionButton, anovar::kLabelsRadio}},
    {manova::kFactorDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kRepvarField, common::kRecodeField, common::kFilterButton, common::kDoneButton,
      manova::kCovariatesField, manova::kDesignField, manova::kReorderField,
      manova::kWithinBox, manova::kAugmentField, manova::kManovaNoDictionaryRadio,
      manova::kBasisBox, manova::kMeansBox, manova::kFactorGroup, manova::kFactorField,
      manova::kMaximumCodeField, manova::kContrastMatrixField, manova::kHelmertRadio}},
    {manova::kTestDialog,
     {common::kDoneButton, manova::kTestGroup, manova::kNameField, manova::kDegreesField}},
    {discrim::kDiscrimDialog,
     {common::kVariablesField, common::kRepetitionField, common::kDictionaryRadio,
      common::kDictionaryLabelsRadio, common::kWeightField, common::kRepvarField,
      common::kRecodeField, common::kFilterButton, common::kRepetitionExamplesButton,
      discrim::kCompleteRadio, discrim::kForwardRadio, discrim::kBackwardRadio,
      discrim::kProbabilityRadio, discrim::kFLevelRadio, discrim::kAinField,
      discrim::kAoutField, discrim::kFinField, discrim::kFoutField, discrim::kTotalBox,
      discrim::kSscpBox, discrim::kMeansBox, discrim::kLevelField, discrim::kScoresBox,
      discrim::kEqualRadio}},
    {change_response::kChangeResponseDialog,
     {common::kJobTitleButton, change_response::kTable1Field, change_response::kTable2Field,
      change_response::kPatternField, change_response::kPrintAllBox,
      change_response::kTimesField, change_response::kProjectionsField,
      change_response::kDichotomy1Field, change_response::kDichotomy2Field,
      change_response::kDichotomy3Field, change_response::kDichotomy4Field,
      change_response::kDichotomy5Field}},
    {item_analysis::kItemDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kRepvarField, common::kRecodeField, common::kFilterButton,
      common::kNoDictionaryRadio, item_analysis::kIdField, item_analysis::kRespondentBox}},
    {prompts::kErrorPromptDialog,
     {common::kHelpButton, prompts::kMessageLine, prompts::kPromptLine,
      prompts::kReplacementField}},
    {prompts::kOptionsPromptDialog,
     {common::kHelpButton, prompts::kPromptLine, prompts::kReplacementField}},
    {file_box::kLabelledFileNameDialog,
     {common::kDataDirectoryLine, common::kFileNameField, common::kFileBrowseButton,
      file_box::kFileLabel, file_box::kFileMessage}},
    {file_box::kFileNameDialog,
     {common::kDataDirectoryLine, common::kFileNameField, common::kFileBrowseButton,
      file_box::kFileMessage}},
    {variable_browser::kBrowserDialog,
     {variable_browser::kFileNameLine, variable_browser::kInstructionLine,
      variable_browser::kVariableList}},
    {sortdata::kSortDialog,
     {common::kHelpButton, common::kVariablesField}},
    {factor_analysis::kFactorDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kWeightField, common::kRecodeField, common::kCasewiseRadio,
      common::kFilterButton, common::kMatrixNumberField, common::kDoneButton,
      common::kNoDictionaryRadio, factor_analysis::kCorrelationsBox,
      factor_analysis::kSquaredLoadingsBox, factor_analysis::kVectorsBox,
      factor_analysis::kCrossProductsBox, factor_analysis::kMomentsBox,
      factor_analysis::kMeansBox, factor_analysis::kPairedBox,
      factor_analysis::kAnalysisCaption, factor_analysis::kMaxFactorsField,
      factor_analysis::kEigenCyclesField, factor_analysis::kKaiserBox,
      factor_analysis::kMinVarianceField, factor_analysis::kResidualsField,
      factor_analysis::kMatrixWriteBox, factor_analysis::kFactorMatrixField,
      factor_analysis::kScoresField, factor_analysis::kTitleField,
      factor_analysis::kUnitiesRadio, factor_analysis::kEstimatesField,
      factor_analysis::kCommunalityCyclesField,
      factor_analysis::kCommunalityConvergenceField, factor_analysis::kZeroCommunalitiesBox,
      factor_analysis::kVarimaxBox, factor_analysis::kVarimaxMatrixField,
      factor_analysis::kVarimaxWriteBox, factor_analysis::kVarimaxScoresField,
      factor_analysis::kVarimaxNormalizeBox, factor_analysis::kVarimaxNoChangeField,
      factor_analysis::kVarimaxCyclesField, factor_analysis::kVarimaxMinAngleField,
      factor_analysis::kVarimaxConvergenceField, factor_analysis::kVarimaxTitleField,
      factor_analysis::kObliminBox, factor_analysis::kObliminMatrixField,
      factor_analysis::kObliminWriteBox, factor_analysis::kObliminScoresField,
      factor_analysis::kObliminNormalizeBox, factor_analysis::kObliminNoChangeField,
      factor_analysis::kObliminCyclesField, factor_analysis::kObliminConvergenceField,
      factor_analysis::kObliminGammaField, factor_analysis::kObliminMinRootField,
      factor_analysis::kObliminToleranceField, factor_analysis::kObliminTitleField}},
    {index_reliability::kReliabilityDialog,
     {common::kVariablesField, common::kWeightField, common::kRecodeField,
      common::kCasewiseRadio, common::kPairwiseRadio, common::kJobTitleButton,
      common::kMatrixNumberField, common::kDoneButton, index_reliability::kCorrelationsBox,
      index_reliability::kCovariancesBox, index_reliability::kReverseField,
      index_reliability::kAnalysisCaption, index_reliability::kAlphaRadio,
      index_reliability::kItemRadio, index_reliability::kCompositeRadio,
      index_reliability::kCriterionRadio, index_reliability::kStepwiseRadio,
      index_reliability::kScottRadio, index_reliability::kMinimumField,
      index_reliability::kCriterionField, index_reliability::kNameField}},
    {cancorr::kCancorrDialog,
     {common::kVariablesField, common::kWeightField, common::kRecodeField,
      common::kCasewiseRadio, common::kPairwiseRadio, common::kJobTitleButton,
      common::kMatrixNumberField, cancorr::kPartition2Field}},
    {cluster::kClusterDialog,
     {common::kVariablesField, common::kWeightField, common::kRecodeField,
      common::kCasewiseRadio, common::kPairwiseRadio, common::kJobTitleButton,
      common::kMatrixNumberField, cluster::kInputMatrixBox, cluster::kDissimilarityMatrixBox,
      cluster::kStandardizedMatrixBox, cluster::kTraceBox, cluster::kMissingCodeField,
      cluster::kSimilaritiesRadio, cluster::kDissimilaritiesRadio, cluster::kEuclideanRadio,
      cluster::kStandardizeBox, cluster::kSquareBox, cluster::kAbsoluteBox,
      cluster::kMaximizeBox, cluster::kMaximumRadio, cluster::kCentralVectorRadio,
      cluster::kAlphaRadio, cluster::kMinimumRadio, cluster::kCentroidRadio,
      cluster::kMeanRadio, cluster::kMedoidsRadio, cluster::kAgglomerativeRadio,
      cluster::kFuzzyRadio, cluster::kDivisiveRadio, cluster::kMonotheticRadio,
      cluster::kMinimumField, cluster::kMaximumField}},
    {export_data::kExportDialog,
     {common::kVariablesField, common::kDictionaryRadio, common::kDictionaryLabelsRadio,
      common::kRecodeField, common::kFilterButton, common::kNoDictionaryRadio,
      export_data::kCsvRadio, export_data::kFixedRadio, export_data::kSasRadio,
      export_data::kCommaRadio, export_data::kSemicolonRadio, export_data::kTabRadio,
      export_data::kQuoteField, export_data::kNamesRowBox}},
    {import_data::kImportDialog,
     {common::kDataDirectoryLine, common::kFileBrowseButton, common::kFileNameField,
      import_data::kDelimitedRadio, import_data::kPortableRadio, import_data::kLongNamesBox,
      import_data::kCommaRadio, import_data::kSemicolonRadio, import_data::kTabRadio,
      import_data::kQuoteField, import_data::kNamesRowBox, import_data::kDecimalsRowBox,
      import_data::kSinglePrecisionRadio, import_data::kDoublePrecisionRadio,
      import_data::kAlphabeticLengthsField}},
    {quorvex::kQuorvexDialog,
     {common::kDictionaryRadio, common::kDictionaryLabelsRadio, common::kRecodeField,
      common::kFilterButton, quorvex::kStratumField, quorvex::kWeightField,
      quorvex::kClusterField, quorvex::kRootNameField, quorvex::kStandardRadio,
      quorvex::kDetailsRadio, quorvex::kContinuousField, quorvex::kCategoricalField,
      quorvex::kCountField, quorvex::kMixedField, quorvex::kTransferField,
      quorvex::kInteractField, quorvex::kIterationsField, quorvex::kSeedField,
      quorvex::kMultiplesField, quorvex::kPerturbBox, quorvex::kCoefficientsBox,
      quorvex::kRestrictField, quorvex::kBoundsField, quorvex::kMeansField,
      quorvex::kTableField, quorvex::kByField, quorvex::kContrastField, quorvex::kPairsField,
      quorvex::kDiffField, quorvex::kDependentField, quorvex::kPredictorsField,
      quorvex::kCategoricalPredictorsField, quorvex::kRegressByField, quorvex::kTobitRadio,
      quorvex::kLogRadio, quorvex::kLogisticRadio, quorvex::kPhregRadio,
      quorvex::kMaxIterationsField, quorvex::kMinChangeField, quorvex::kOffsetCountField,
      quorvex::kOffsetCodeField, quorvex::kCensorField, quorvex::kCensorCodeField,
      quorvex::kNoInterceptBox, quorvex::kMaxPredField, quorvex::kMinRsqdField,
      quorvex::kEstimatesField, quorvex::kIdField, quorvex::kPredoutBox, quorvex::kRepoutBox,
      quorvex::kEstoutBox}},
    {command_screen::kCommandScreenDialog,
     {common::kHelpButton, command_screen::kCommandList, command_screen::kRunfileList,
      command_screen::kBrowseButton, command_screen::kDataDirectoryField,
      command_screen::kSaveButton, command_screen::kPreferencesButton,
      command_screen::kScreenRadio, command_screen::kFileRadio,
      command_screen::kOutputFileList, command_screen::kAppendBox,
      command_screen::kViewButton, command_screen::kDataEntryButton,
      command_screen::kDecisionTreeButton, command_screen::kManualButton,
      command_screen::kImportButton, command_screen::kAboutButton,
      command_screen::kQuitButton}},
    {preferences::kPreferencesDialog,
     {preferences::kPreferencesDirectoryField, preferences::kMaxVariablesField,
      preferences::kMaxCasesField, preferences::kMaxMatrixField,
      preferences::kPageLengthField, preferences::kPageWidthField, preferences::kTimeBox,
      preferences::kOverwriteBox, preferences::kLowerCaseBox, preferences::kPageBreaksBox,
      preferences::kForegroundCombo, preferences::kBackgroundCombo,
      preferences::kMakeDefaultBox, preferences::kPreferencesHelpButton}},
    {termination::kTerminationDialog,
     {termination::kMessageText, termination::kSaveRunfileBox, termination::kSaveOutputBox}},
    {probability::kProbabilityDialog,
     {probability::kTButton, probability::kFButton, probability::kChiSquareButton,
      probability::kNormalZButton, probability::kValueField,
      probability::kDegreesOfFreedomField, probability::kDenominatorField,
      probability::kProbabilityField}},
    {recode::kStatementDialog,
     {common::kHelpButton, common::kDoneButton, recode::kSetNumberControl,
      recode::kLabelControl, recode::kStatementControl, recode::kLabelHelpButton}},
    {recode::kCorrectionDialog,
     {common::kHelpButton, recode::kMessageControl, recode::kLabelControl,
      recode::kStatementControl}},
    {filter_title::kFilterDialog,
     {common::kHelpButton, common::kFilterField, common::kUsePreviousFilterButton,
      filter_title::kTitleField, filter_title::kMessageLine}},
    {filter_title::kTitleDialog,
     {filter_title::kTitleField}},
    {open_file::kOpenFileDialog,
     {common::kDataDirectoryLine, common::kFileNameField, open_file::kFileTypeLine}},
};

// Goes through the table row by row, looks up the dialog by number and then searches it for each
// listed control. The check runs in one direction, from the lists to the definitions, so adding a
// control to a dialog cannot break it, while removing or renumbering one that a command addresses
// does.
TEST(DialogControls, EveryControlACommandAddressesIsInItsDialog) {
    // Rows are independent of one another and nothing is carried from one to the next, so they can
    // be added, moved or regrouped freely. The reference avoids copying the vector of controls on
    // every turn.
    for (const Case& c : kCases) {
        // The lookup yields a pointer, with null standing for a number that has no definition. The
        // test only reads through it and does not free it.
        const DialogDefinition* dialog = find_dialog_definition(c.dialog);
        // A fatal assertion is needed because the next statement dereferences the pointer, and a
        // null there would bring down the whole test program instead of reporting a failure. It
        // returns from the test at once, so rows after a missing dialog are not examined in that
        // run. The dialog number is printed to tell which row stopped it, since the loop itself
        // leaves no trace in the message.
        ASSERT_NE(dialog, nullptr) << c.dialog;
        // A non-fatal check, so one run reports all the controls missing from the dialog and then
        // moves on to the next row. The message has the form dialog number, colon, control number:
        // for dialog 12 lacking control 345 it reads "12: 345". Both are plain integers by this
        // point, so finding the constant's name means searching the control headers for the value,
        // beginning with the row of that dialog in the table.
        for (int control : c.controls) EXPECT_TRUE(has_control(*dialog, control)) << c.dialog << ": " << control;
    }
}

// Assign Files with n rows has the first n rows.
TEST(DialogControls, AssignFilesDialogsHaveTheirRows) {
    // The row table sets how many dialogs are expected: with 4 entries, rows takes the values 1,
    // 2, 3 and 4. Adding an entry to kFileRows therefore also calls for one more dialog, or the
    // lookup below fails. Counting starts at 1 because there is no dialog for zero files. The cast
    // keeps the comparison between signed integers, as std::size returns an unsigned type.
    for (int rows = 1; rows <= static_cast<int>(std::size(assign_files::kFileRows)); ++rows) {
        // The dialogs must be numbered consecutively, starting at the one for a single file. One
        // row gives kOneFileDialog - 1 + 1, which is kOneFileDialog itself, and three rows give
        // kOneFileDialog + 2. Renumbering one of them alone, or putting an unrelated dialog in the
        // middle of the run, breaks this arithmetic.
        const DialogDefinition* dialog = find_dialog_definition(assign_files::kOneFileDialog - 1 + rows);
        // Stops the test before the pointer is used. The value printed is the number of rows and
        // not the dialog number, so a failure showing 3 concerns the dialog at kOneFileDialog + 2.
        // Larger dialogs are then not checked in that run.
        ASSERT_NE(dialog, nullptr) << rows;
        // The command label stands outside the row table, so the inner loop would not cover it.
        // Each size of the dialog needs its own copy, as each is a separate definition.
        EXPECT_TRUE(has_control(*dialog, assign_files::kCommandLabel)) << rows;
        // This control comes from the common set and not from assign_files, and the file name
        // dialogs in the table above list it too. It is checked once per dialog, because it does
        // not belong to a particular row.
        EXPECT_TRUE(has_control(*dialog, common::kDataDirectoryLine)) << rows;
        // Indexes run from 0 to rows - 1, so they stay within kFileRows, whose size is the upper
        // limit of the outer loop. The dialog for three files is searched for entries 0, 1 and 2,
        // and the one for two files for entries 0 and 1. The sets are nested: an entry near the
        // front of the table must be present in nearly all the dialogs, the last entry only in the
        // largest.
        for (int r = 0; r < rows; ++r) {
            // The same table entry serves dialogs of different sizes, so a given row has to keep
            // its control numbers from one dialog to the next. A larger dialog cannot number its
            // first rows differently from a smaller one.
            const assign_files::FileRow& row = assign_files::kFileRows[r];
            // A row is complete only with its label, its field and its browse button, and each is
            // searched for separately so that one missing part does not hide another. The braces
            // form a std::initializer_list, which requires the three members to have one and the
            // same type. For three rows this makes nine searches in the dialog. A failure prints
            // the number of rows, which identifies the dialog.
            for (int control : {row.label, row.field, row.browse}) EXPECT_TRUE(has_control(*dialog, control)) << rows;
        }
    }
}

// A number names one control of a dialog, and one dialog.
TEST(DialogControls, NumbersAreUnique) {
    std::set<int> dialogs;
    // Numbers are probed one at a time, so the test needs no list of dialogs and also takes in
    // those that the table above does not mention. The range covers 1 to 1999; a dialog numbered
    // 2000 or higher would need a larger limit to be looked at.
    for (int number = 1; number < 2000; ++number) {
        // The probe uses the same lookup as the other two tests, so what is examined here is the
        // definition that they would get for that number.
        const DialogDefinition* dialog = find_dialog_definition(number);
        // Here a null result is normal, as the numbers in use need not be contiguous, and the loop
        // just goes on to the next. This differs from the other tests, where the number is known
        // to be in use and null is a failure.
        if (dialog == nullptr) continue;
        // The number stored in the definition must agree with the one it was found under. The
        // check is not fatal, so a mismatch is reported and the controls of that dialog are still
        // examined.
        EXPECT_EQ(dialog->number, number);
        // Declared inside the loop so that each dialog starts with an empty set. Control numbers
        // need to be unique only within their dialog: the common controls recur across many, and
        // filter_title::kTitleField is listed for both the filter and the title dialog. A set kept
        // across dialogs would report all such sharing as duplicates.
        std::set<int> controls;
        // This walks the definition itself and not the lists of addressed controls, so a clash is
        // found even between controls that no command addresses. It matters because code that
        // reaches a control by number cannot tell two with the same number apart.
        for (const ControlDefinition& c : dialog->controls) {
            // The number -1 does not identify a control, so several in one dialog may carry it.
            // Without this skip, the second such control would be reported as a duplicate. Any
            // other number, zero included, is held to the rule.
            if (c.id == -1) continue;
            // The second part of what insert returns is false when the number was already in the
            // set, so a single call both records and tests it. For controls numbered 5, 7 and 5
            // the results are true, true and false, and the third prints the dialog number
            // followed by "5 twice". A number used three times gives two failures, because each
            // repeat after the first is reported. The check is not fatal, so the rest of the
            // dialog is still covered.
            EXPECT_TRUE(controls.insert(c.id).second) << number << ": " << c.id << " twice";
        }
    }
}

}  // namespace
}  // namespace kalv::resources
