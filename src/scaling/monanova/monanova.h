// MONANOVA (also called CONJOINT): Kruskal's monotone analysis of variance for
// the cases of a factorial design. Each case holds a rating and the level of
// up to 12 factors; the command finds one coefficient (part-worth) per level
// so that the sums of a case's coefficients follow a monotone transformation
// of the ratings as closely as Kruskal's stress formula 2 allows, for all
// cases or per value of a repetition variable.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

namespace kalv::scaling {

inline constexpr int kMonanovaMostFactors = 12;
inline constexpr int kMonanovaMostLevels = 9;
// The repetition value before the first case of a pass.
inline constexpr int kNoRepetitionValue = -1500000000;

// How the monotone regression treats tied ratings.
enum MonotoneRegressionType : int {
    kStandardRegression = 0,   // ties keep the order in which the value order holds them
    kPrimaryApproach = 1,      // ties re-sorted by their fitted values
    kSecondaryApproach = 2,    // ties start as one block
};

// The step-size bookkeeping of the stress iteration.
struct StressIterationState {
    double stress = 1.0;
    double previous_stress = 1.0;
    double gradient_squared_length = 0.0;
    double gradient_product = 0.0;
    double gradient_length = 1.0;
    double previous_length = 1.0;
    double step_size = 0.0;
    double alpha = 0.0;
    double stress_ratio = 1.2;
    double stress_ratio_average = 1.2;
    double cosine = 0.0;
    double cosine_average = 0.0;
    double absolute_cosine_average = 0.2;
    std::array<double, 3> weights = {2.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0};
    double angle_factor = 0.0;
    double relaxation_factor = 0.0;
    int passes = 0;  // stress lines printed
};

// The command's block, kept for the session.
struct MonanovaOptions {
    int factor_count = 0;
    std::array<int, kMonanovaMostFactors> factor_levels{};
    int max_cycles = 50;
    double minimum_stress = 0.01;
    double stress_test_value = 1.001;  // printed only
    int regression_type = kStandardRegression;
    int max_records = 1000000;
    int repetition_variable = 0;  // variable number; after the options its VariableList position
    int recode_set = 0;
    int listing_level = 0;
    // The dependent variable, the factors and the repetition variable, in that order.
    std::vector<int> variable_list;
    bool need_sort = false;           // the data were found out of factor order
    bool datain_reassigned = false;   // DATAIN is the sorted scratch file
    bool end_of_data = false;
    int previous_repetition_value = kNoRepetitionValue;
    int max_levels = 0;
    int total_levels = 0;
    int unit_set = 0;
    StressIterationState iteration;
};

MonanovaOptions& monanova_options();

// The arrays of one analysis (one repetition group). Records are 0-based.
struct ConjointDesign {
    int factor_count = 0;
    int max_levels = 0;
    std::vector<int> factor_levels;      // levels of each factor
    std::vector<double> values;          // dependent value of each record, data order
    std::vector<int> value_order;        // records in ascending order of their values
    std::vector<int> record_levels;      // the level (1-based) of factor k of record j at j * F + k
    std::vector<int> cell_counts;        // records of each run of equal levels, in data order
    std::vector<double> fitted;          // z: sum of the record's coefficients
    std::vector<double> disparities;     // d: the monotone regression values
    std::vector<int> tie_sizes;          // by value-order position: size of its block of equal values
    std::vector<double> coefficients;    // one per level: factor k level l at k * max_levels + l - 1
    std::vector<double> gradient;        // the negative gradient, laid out as the coefficients
    std::vector<double> previous_gradient;

    int record_count() const { return static_cast<int>(values.size()); }
    int level(int record, int factor) const {
        return record_levels[static_cast<std::size_t>(record * factor_count + factor)];
    }
    double& coefficient(int factor, int level) {
        return coefficients[static_cast<std::size_t>(factor * max_levels + level - 1)];
    }
    // Empties the records and sizes the level arrays for these factors.
    void reset(std::span<const int> levels);
    // Adds a record; its levels start a new cell unless they equal the last record's.
    void add_record(double value, std::span<const int> levels);
    // The sum of all factors' levels.
    int total_levels() const;
};

// The command entry for MONANOVA and CONJOINT.
void run_monanova_command();

// Options (run file or dialog 217), run conditions, GETDIC and SETDIC;
// AbortFlag on failure or cancel.
void read_monanova_options();

// One pass over the data: reads, analyses and prints each group in turn.
// Sets need_sort (and stops) when the data turn out not to be in factor order.
void analyze_conjoint_design();

// Reads one group of cases into the design. group_skipped tells that the group
// was refused and is not to be analysed.
void read_design_cases(ConjointDesign& design, bool& group_skipped);

// Shell sort of the index entries by the values they point to, ascending;
// equal values keep their order within each pass.
void sort_index_by_values(std::span<int> index, std::span<const double> values);

// The least-squares monotone regression of the fitted values on the value
// order (Kruskal's up-and-down blocks); the primary approach re-sorts tied
// blocks of value_order by their fitted values and keeps that order.
void fit_monotone_regression(std::span<const double> fitted, std::span<double> disparities,
                             std::span<const int> tie_sizes, std::span<int> value_order,
                             int regression_type);

// Level means of the ratings as the starting coefficients, normalised; false
// (reported) for a level without records or without variation.
bool initial_coefficients(ConjointDesign& design);

// Centres each factor's coefficients and scales all so that their squares add
// up to the total number of levels; false when all are 0.
bool normalize_coefficients(ConjointDesign& design);

// z, the tie blocks, d, stress formula 2 into the state and the negative
// gradient; false (reported) when all fitted values are equal.
bool compute_stress_gradient(ConjointDesign& design, StressIterationState& state, int regression_type);

// The iteration from the starting coefficients, printing one stress line per
// pass and the stop reason; leaves the normalised coefficients, z, d and the
// stress. AbortFlag after a failure.
void iterate_monotone_stress(ConjointDesign& design, MonanovaOptions& options);

// The final stress and the coefficient lines.
void print_monanova_results(ConjointDesign& design, const MonanovaOptions& options);

// The lines of the fit plot between "[PLOT]" and "[END]", carriage controls included.
std::vector<std::string> monotone_fit_plot_lines(std::span<const double> values,
                                                 std::span<const double> disparities,
                                                 std::span<const double> fitted);

// The fit plot on a new page.
void plot_monotone_fit(std::span<const double> values, std::span<const double> disparities,
                       std::span<const double> fitted);

}  // namespace kalv::scaling
