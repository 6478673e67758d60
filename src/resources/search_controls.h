// The controls of SEARCH's dialogs: 195 the main statement, 196 a predictor
// set, 197 a predefined split.
#pragma once

namespace kalv::resources::search {

inline constexpr int kMainDialog = 195;
inline constexpr int kMeansRadio = 1901;
inline constexpr int kRegressionRadio = 1902;
inline constexpr int kChiRadio = 1903;
// The radio's position is not the analysis code: Tau is the fourth radio, but TAU has code 5 in
// SearchKeywordCodes, because RANK takes 4 and has no radio here.
inline constexpr int kTauRadio = 1904;
// The six print boxes follow SearchPrintWords from its third word on, so the id minus 1903 is the
// index: 1905 gives 2, TRAC, and 1910 gives 7, TREE.
inline constexpr int kTraceBox = 1905;
inline constexpr int kFullTraceBox = 1906;
inline constexpr int kFirstGroupBox = 1907;
inline constexpr int kFinalGroupsBox = 1908;
inline constexpr int kSummaryTablesBox = 1909;
inline constexpr int kTreeBox = 1910;
inline constexpr int kDependentField = 1911;
inline constexpr int kCovariateField = 1912;
inline constexpr int kIdField = 1913;
inline constexpr int kMinimumField = 1914;
inline constexpr int kMaximumField = 1915;
inline constexpr int kExplainedField = 1916;
inline constexpr int kNullField = 1917;
inline constexpr int kSymmetryField = 1918;
inline constexpr int kOutlierField = 1919;
inline constexpr int kResidualsField = 1920;
inline constexpr int kGroupField = 1921;

inline constexpr int kPredictorDialog = 196;
inline constexpr int kPredictorCaption = 1951;
inline constexpr int kPredictorCodesField = 1952;
// The three radios run in the order of the M, F and S codes: the id minus 1952 gives 1, 2 or 3.
inline constexpr int kMonotonicRadio = 1953;
inline constexpr int kFreeRadio = 1954;
inline constexpr int kSelectedRadio = 1955;
inline constexpr int kRankField = 1956;

inline constexpr int kSplitDialog = 197;
inline constexpr int kSplitCaption = 1971;
inline constexpr int kSplitGroupField = 1972;
inline constexpr int kSplitVariableField = 1973;
inline constexpr int kSplitCodesField = 1974;

}  // namespace kalv::resources::search
