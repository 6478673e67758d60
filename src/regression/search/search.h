// SEARCH: binary segmentation. The cases are divided, split after split, into
// a tree of groups: each split takes one group and divides it in two by the
// codes of one predictor, choosing the division that best explains the
// dependent variable(s) by the analysis type: means, regression lines, or the
// distribution of dependent categories (CHI, RANK, TAU).
//
// One pass over the data writes each usable case as a compact record on a
// scratch case file; every split then costs one sequential read of that file.
// Per group the command keeps per-code sums (the accumulators), from which
// every division of a predictor's codes is judged without reading cases.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::regression {

enum class SearchAnalysis { Means = 1, Regression = 2, Chi = 3, Rank = 4, Tau = 5 };

inline constexpr int kSearchMaxPredictors = 200;
inline constexpr int kSearchCodeCapacity = 20000;   // dependent and predictor codes
inline constexpr int kSearchMaxPredictorCodes = 100;
inline constexpr int kSearchMaxPredefinedSplits = 50;
// Group numbers run to 2 MAX + 1 in 16 bits, and the residual file labels
// statements up to MAX + 2 in four columns.
inline constexpr int kSearchMaxSplits = 9997;
inline constexpr int kSearchMaxResiduals = 32;
inline constexpr int kSearchMaxDependents = 33;

// The rounding of one operation on doubles: the unit of the error bounds of
// the group sums.
inline constexpr double kSearchRounding = 0x1p-53;

// A covariate constant in a group has sums about its means of exactly 0:
// each code row sums about its first case, equal means combine exactly, and
// a row that cannot be had exactly as a difference is summed from its cases.
inline bool covariate_varies(double SSz) { return SSz > 0.0; }

// Predictor types.
inline constexpr int kMonotonicPredictor = 1;
inline constexpr int kFreePredictor = 2;
inline constexpr int kSelectedPredictor = 3;

// One predictor, in the order of the entries sorted by rank.
struct SearchPredictorEntry {
    int Rank = 1;             // 0..9; rank 0 is reported but never chosen
    int ListPosition = 0;     // 1-based position of its variable in VariableList
    int FirstCodeOffset = 0;  // code-list entries before its first code
    int CodeCount = 0;        // 1..100
    int Type = kMonotonicPredictor;
    int ValueSlot = 0;        // 1-based index of its 4-byte code index in a case record
};

// One division of a group.
struct SearchSplitRecord {
    int Group = 0;
    int FirstChild = 0;
    int SecondChild = 0;
    int NextGroup = 0;   // whose accumulators are loaded after the split is applied; 0 none
    int Predictor = 0;   // 1-based index of the predictor entry
    int FirstCount = 0;  // f
    // [0] n, the predictor's codes present; [1..f] the first child's code
    // indices; [f+1..n] the second child's.
    std::array<int, 102> Codes{};
    double Gain = 0.0;
    double Significance = 0.0;
    bool Divides = false;  // holds a division still to be carried out on the cases
};

// The options, kept for the session.
struct SearchOptions {
    SearchAnalysis Analysis = SearchAnalysis::Means;
    int DependentCount = 1;  // dependent variables: 1, or K (each one category)
    int K = 0;               // dependent categories; 0 for MEANS and REGRESSION
    // Positions in VariableList (0 none), and the variables themselves.
    int WeightPosition = 0;
    int CovariatePosition = 0;
    int IdPosition = 0;
    int WeightVariable = 0;
    int CovariateVariable = 0;
    int MinCases = 25;
    int MaxSplits = 25;
    double Threshold = 0.008;  // the EXPL fraction; times group 1's variation after the data pass
    double NullProbability = 0.0;
    double Symmetry = 0.0;
    double OutlierDistance = 5.0;
    bool Trace = false;
    bool Full = false;
    bool First = false;
    bool Final = false;
    bool Tables = false;
    bool Tree = false;
    int ListingLevel = 0;
    std::vector<int> ResidualVariables;
    int GroupVariable = 0;  // the residual file is written when not 0
    int RecodeSet = 0;
};

// The case records on the scratch case file: written once by the data pass,
// read once per split. The file lives in the session's temporary folder and
// is deleted when closed.
class SearchCaseFile {
public:
    SearchCaseFile() = default;
    SearchCaseFile(const SearchCaseFile&) = delete;
    SearchCaseFile& operator=(const SearchCaseFile&) = delete;
    // A fresh module block takes over nothing: the file is closed first.
    SearchCaseFile& operator=(SearchCaseFile&& other) noexcept;
    ~SearchCaseFile() { close(); }

    // A new empty file of records of `record_doubles` doubles; false when it
    // cannot be made.
    bool open(int record_doubles);
    bool is_open() const { return file_ != nullptr; }
    // Appends a record; false when the write failed.
    bool write(const double* record);
    // Ends writing (or reading) and starts reading at the first record.
    bool rewind();
    // The next record, nullptr after the last.
    const double* next();
    long long records() const { return records_; }
    int record_doubles() const { return width_; }
    // Closes and deletes the file.
    void close();

private:
    bool flush();

    std::FILE* file_ = nullptr;
    std::string path_;
    int width_ = 0;
    long long records_ = 0;
    bool writing_ = false;
    std::vector<double> buffer_;
    std::size_t used_ = 0;    // doubles in the buffer (written, or read from the file)
    std::size_t offset_ = 0;  // next record to hand out when reading
};

// The command's private block.
struct SearchState {
    SearchOptions Options;

    // Built by the options for one run.
    std::vector<int> VariableList;
    std::vector<SearchPredictorEntry> Predictors;
    std::vector<int> CodeList;  // CodeList[i - 1] is code index i
    std::vector<SearchSplitRecord> PredefinedSplits;
    int InputSet = 0;
    int RecordDoubles = 0;  // R_c
    int IdIndex = 1;        // double index of the ID value in a case record
    int Wa = 5;             // accumulator row width
    int Wg = 6;             // group-table row width

    // The data pass. Y and Z are taken about the first accepted case's
    // values; every mean and intercept of the accumulators and group rows is
    // about them, and the listings add them back (search_shown_value).
    double OriginY = 0.0;
    double OriginZ = 0.0;
    int CasesAccepted = 0;
    int RejectedWeight = 0;
    int RejectedDependent = 0;
    int RejectedCode = 0;
    double SumOfWeights = 0.0;
    double SumOfSquaredWeights = 0.0;
    SearchCaseFile CaseFile;

    // The group model.
    std::vector<double> Accumulators;         // of the group under examination
    // The sums of a pass over the cases, one array per child summed: rows of
    // search_pass_width slots (for MEANS and REGRESSION about each row's first
    // case), turned into accumulators by search_rows_from_pass.
    std::vector<double> PassSums[2];
    std::vector<int> CodeSlots;  // byte offset of each predictor's code index in a case record
    std::vector<std::vector<double>> GroupSums;  // the group file: accumulators of group g at [g]
    std::vector<double> SumsError;               // the relative error group g's sums may carry, at [g]
    bool WholeSums = false;  // categorical: every weight is whole, so sums subtract exactly
    std::vector<std::int16_t> GroupMap;          // group of each case record
    std::vector<double> GroupTable;              // rows of groups 1 .. 2 MAX + 1
    std::vector<SearchSplitRecord> SplitTable;   // record s at [s - 1]
    std::vector<double> GainTable;               // (group, predictor) at (g - 1) * predictors + p - 1
    SearchSplitRecord CurrentSplit;
    std::vector<double> ParentRow;
    std::vector<double> Child1Sums;
    std::vector<double> Child2Sums;
    std::vector<double> ChildRows[2];
    int GroupCount = 1;  // G
    int SplitsMade = 0;
    std::vector<double> SplitSeconds;  // each split's pass over the case file, in seconds

    // The reports.
    std::vector<std::string> CodeLabels;  // 16 characters per code-list entry
    std::vector<std::string> ColumnNames;  // groups 1..G, then the predictors
    // Where a continued group or trace line goes on (1-based); kept for the session.
    int ContinuationColumn = 0;

    // Dependents, weight, covariate and ID: the variables before the predictors.
    int leading_count() const {
        return Options.DependentCount + (Options.WeightPosition != 0) + (Options.CovariatePosition != 0) +
               (Options.IdPosition != 0);
    }
    int predictor_count() const { return static_cast<int>(Predictors.size()); }
    int code_count() const { return static_cast<int>(CodeList.size()); }
    int K() const { return Options.K; }
    int P() const { return code_count() - Options.K; }  // predictor codes
    bool categorical() const { return Options.Analysis >= SearchAnalysis::Chi; }
    int variable_at(int position) const { return VariableList[static_cast<std::size_t>(position - 1)]; }
    int code_at(int index) const { return CodeList[static_cast<std::size_t>(index - 1)]; }
    const SearchPredictorEntry& predictor(int p) const { return Predictors[static_cast<std::size_t>(p - 1)]; }
    // Row r (0 the totals, r the code of code index K + r) of an accumulator array.
    double* row(std::vector<double>& sums, int r) const { return sums.data() + static_cast<std::size_t>(r) * Wa; }
    const double* row(const std::vector<double>& sums, int r) const {
        return sums.data() + static_cast<std::size_t>(r) * Wa;
    }
    double* group_row(int g) { return GroupTable.data() + static_cast<std::size_t>(g - 1) * Wg; }
    const double* group_row(int g) const { return GroupTable.data() + static_cast<std::size_t>(g - 1) * Wg; }
    double& gain(int g, int p) {
        return GainTable[static_cast<std::size_t>(g - 1) * Predictors.size() + static_cast<std::size_t>(p - 1)];
    }
    SearchSplitRecord& split(int s) { return SplitTable[static_cast<std::size_t>(s - 1)]; }
    const SearchSplitRecord& split(int s) const { return SplitTable[static_cast<std::size_t>(s - 1)]; }
    bool is_final(int g) const { return group_row(g)[Wg - 1] <= 0.0; }
};

SearchState& search_state();

// Slots of an accumulator row (0-based): N and Sw for every type; MEANS then
// the mean of Y and the sum of weighted squares about it; REGRESSION those,
// the mean of Z, its squares and the cross products about the means, the
// slope and the intercept; the categorical analyses the K category weights
// from slot 2. Sums about a row's own means keep their digits however far
// apart the groups lie; rows are joined by search_merge_row.
namespace search_slots {
inline constexpr int kN = 0;
inline constexpr int kSw = 1;
inline constexpr int kMeanY = 2;
inline constexpr int kSSy = 3;
inline constexpr int kMeanZ = 4;  // REGRESSION
inline constexpr int kSSz = 5;
inline constexpr int kSPyz = 6;
inline constexpr int kSlope = 7;
inline constexpr int kIntercept = 8;
}  // namespace search_slots

// Slot `slot` of a group-table row as the listings show it: a mean with its
// origin added back, the intercept of the data's own values.
double search_shown_value(const double* row, int slot);
// The mean of Y (or, with `covariate`, of Z) of an accumulator row's slot.
double search_shown_mean(double mean, bool covariate = false);

// Slots of a group-table row (0-based) that every type shares.
inline constexpr int kGroupN = 0;
inline constexpr int kGroupSw = 1;
// The variation and the status are the last two slots of a row.
inline int variation_slot(const SearchState& state) { return state.Wg - 2; }
inline int status_slot(const SearchState& state) { return state.Wg - 1; }

// ---- the command ----

// The command entry: the phases, then the run's arrays released.
void run_search_command();

// Options, data pass, splits and reports, stopping at the first failure;
// the arrays and the case file stay until `release_search_run`.
void run_search_phases();

// Ends the input set's data pass and frees every array of the run.
void release_search_run();

// Options from the run file or dialogs 195-197: fills the state, prints the
// heading and the run conditions, takes the input set and lays out the case
// records. AbortFlag on failure or cancel.
void read_search_options();

// Sorts the predictor entries by rank with the Shell sort whose gaps are
// 2^m - 1; an entry passes only entries of strictly greater rank.
void sort_search_predictors(std::vector<SearchPredictorEntry>& entries);

// One pass over the data: counts and reports the rejected cases, writes the
// others to the case file, and builds group 1's accumulators and row.
void read_search_data();

// The split phase: the predefined splits, then the open group of largest
// variation split by its best division, until MAX splits or none is possible.
void run_search_splits();

// The reports after the split phase: the summary tables, the code tables,
// the group tree, the tree diagram and the residual file.
void print_search_reports();

// The trace lines of the split in the current split record: "Split Group g
// on V..." (or "Split on V..." without the group), then its two children.
void print_search_split(bool with_group);

// Appends the codes at the code indices to `line`, compressed into runs
// ("1-3,5,7,8"), and prints it; a line too long for the page is split once,
// the rest going on at ContinuationColumn. Returns the line as built.
std::string print_search_code_list(std::string line, std::span<const int> code_indices);

// Prints the line, or when it does not fit, its part up to the last blank or
// comma within PageWidth - 10 characters and the rest from ContinuationColumn.
void print_folded_line(const std::string& line, bool fits);

// A table row: printed whole when it fits the page, else cut at the last
// blank within the page width, the rest going on under it from `indent`, so
// that no number is cut.
void print_search_row(const std::string& line, std::size_t indent);

// En.d (1PEn.d with `scaled`) that keeps a blank before the number, so that
// the columns of a table never run together: a value that would fill the
// field (a negative one) gets one digit less.
std::string search_exponent(double value, int width, int digits, char letter = 'E', bool scaled = false);

// The variable as the listing names it: "V12", or "R3" for a recode variable.
std::string search_variable_label(int variable);
// The name of VariableList entry `position`, its runs of blanks reduced to one.
std::string search_variable_name(int position);

// ---- the partition search ----

// The ordering keys of a free predictor's present codes (the current split
// record's codes 1..n) in the group under examination: the first-pass values
// and reference code index where the analysis type has them, and the keys.
struct SearchOrderingKeys {
    std::vector<double> FirstPass;
    int Reference = 0;  // code index; 0 for MEANS
    std::vector<double> Keys;
};
SearchOrderingKeys compute_search_ordering_keys();

// Searches the group in the current split record for its best split, which
// becomes split record SplitsMade (gain 0 when none); fills the group's
// column of the gain table. `no_split` tells that no predictor gave one.
void find_best_search_split(bool& no_split);

// ---- the summary tables ----

// Loads the code labels, prints the number of final groups, the one-way
// analysis, the split and final group summary tables, the gain matrix and the
// categorical distribution. Ends the command as failed when no split was made.
void print_search_summary();

// The summary lines of group g.
void print_search_group_summary(int g);

// The per-code tables of the groups that FIRST, FINAL or TABLES choose.
void print_search_code_tables();

// ---- the group tree, its diagram and the residual file ----

// The outline "Group Tree Structure", and its grid as GroupTreeCsv.
void print_search_group_tree();

// The tree as a character diagram, in bands of four levels, between "[PLOT]"
// and "[END]"; drawn in CaseValues.
void print_search_tree_diagram();

// The band a diagram is drawn in: `width` columns by `lines`, in `buffer`.
// Every write is clipped to the band.
struct SearchDiagramBand {
    std::span<char> buffer;
    int width = 0;
    int lines = 0;
    void clear() const;
    // Writes the text from column `column` (1-based) of line `line` (1-based).
    void put(int line, int column, std::string_view text) const;
    std::string_view line(int line) const;
};

// Writes one side's codes under a child's position: "C=" and the codes from
// column centre - h + 1 of line `line`, on a second line when they do not
// fit and ending in "...." when that does not suffice either.
void draw_search_diagram_codes(const SearchDiagramBand& band, int line, int centre, int h,
                               std::span<const int> code_indices);

// The statements of the residual file after its provenance header.
std::vector<std::string> search_residual_statements();

// Writes the residual file on RESIDUAL, kept only when complete.
void write_search_residual_recodes();

// ---- the group model ----

// Allocates the accumulators, the group and split tables and the working rows
// for the options and the code list of this run.
void allocate_search_arrays();

// The width of a row of a pass's sums.
int search_pass_width(const SearchState& state);

// Adds one case record to a pass's sums, one row per predictor; `preset`:
// the rows' origins were set before the pass, else each row's first case
// sets them.
void accumulate_search_case(const double* record, std::vector<double>& pass, bool preset = false);

// The code rows of the accumulators from a pass's sums: counts, weights,
// means and the sums about them. Returns the relative error they may carry,
// infinite when some row's first case lay so far out that its sums lost
// too many digits.
double search_rows_from_pass(const std::vector<double>& pass, std::vector<double>& sums);

// A pass over the cases of group g into the first pass sums, about each
// row's first case or, with `about`, about the means of those rows.
void sum_search_group(int g, const std::vector<double>* about);

// Group g's code rows `sums` from the pass sums of its cases, summed again
// about the means where a first case lay far out; its error in SumsError.
void take_search_pass_sums(int g, const std::vector<double>& pass, std::vector<double>& sums);

// Accumulator row `derived` as `parent` less `summed`, the rows of one code
// in a group and in one of its children, whose sums carry the relative
// errors `parent_error` and `summed_error`. Returns the relative error the
// derived row may carry (of its sums and weight, and of its mean against its
// spread, or against `spread` for a single case), infinite when it cannot
// be told.
double derive_search_row(const double* parent, double parent_error, const double* summed, double summed_error,
                         double spread, double* derived);

// How a split's two children get their sums: `Summed` from its cases, the
// other from them too or, when `Derive`, as the parent less the summed one.
struct SearchChildPlan {
    int Summed = 0;
    int Derived = 0;
    bool Derive = false;
    double Spread = 0.0;  // of the derived child: the root of its squares per weight
};

// The plan for the split in `R` of the group whose sums are the
// accumulators: the child of fewer cases is summed; the other is derived
// when it has many cases and its totals, joined from the parent's code
// rows, keep their digits as a difference.
SearchChildPlan plan_search_children(const SearchSplitRecord& R, double parent_error);

// The derived child's sums as the parent's (the accumulators) less the
// summed child's, and its error in SumsError; false when some row would
// lose too many digits, so that the child must be summed from its cases.
bool derive_search_child(const SearchChildPlan& plan, double parent_error);

// Joins accumulator row `from` into `into`: counts and weights add, means
// and sums about the means combine exactly (the spread between the two
// means is added), so no digits are lost to a shared origin.
void search_merge_row(double* into, const double* from);

// The derived slots of every code row, and row 0 from the first predictor's rows.
void finish_search_accumulators(std::vector<double>& sums);

// A group's row (Wg slots, status 0) from the totals in row 0 of its sums.
void compute_search_group_row(const std::vector<double>& sums, double* group_row);

// The 4-byte code index in slot `slot` (1-based) of a case record.
int record_code_index(const double* record, int slot);

// Carries out the split in the current split record over the case file and
// loads the accumulators of its next group.
void apply_search_split();

// ---- the split criteria ----

struct SearchSplitJudgement {
    bool Ineligible = false;
    bool BelowThreshold = false;
    bool NotSignificant = false;
};

// Judges the division in the current split record of the group whose sums are
// `parent` (its row in ParentRow): the child rows, the gain and the
// significance. `incremental`: the first child grew by its code f since the
// previous call.
// `significance_always`: the probability also for a division below the threshold.
SearchSplitJudgement evaluate_search_split(const std::vector<double>& parent, bool incremental,
                                           bool significance_always = false);

// The variation of a group's row by the analysis type, from its totals.
double search_variation(const double* totals);

}  // namespace kalv::regression
