// The state of one engine run: the control file, the run parameters, the
// observed data's statistics, the variable lists and the run's block files.
// Created by run_impute_procedure, released with the run's tracked memory.
#pragma once

#include <cstdint>
#include <string>

#include "impute/numerics/packed_matrix.h"
#include "impute/procedure/control_file.h"
#include "impute/procedure/merge_file.h"
#include "impute/procedure/work_record.h"
#include "impute/runtime/block_file.h"

namespace impute::procedure {

struct RunParameters {
    int procedure_flags = 0;
    int model_variable_count = 0;
    int variable_count = 0;          // model variables, then interaction variables
    int input_variable_count = 0;    // 8-byte values in a record of the data set
    int case_limit = 0;              // 0: no limit; replaced by the number of cases read
    int multiples = 0;               // M
    int implicates = 0;              // S, synthetic implicates per multiple
    int iterations = 0;              // I, imputation cycles per multiple
    std::int32_t seed = 0;           // the generator's state, advanced by every draw
    int fit_iteration_limit = 0;
    double tolerance = 0.001;        // convergence tolerance of the iterative fits
    int print_level = 0;

    // The run's position, carried by every merge record.
    int multiple = -1;               // 0-based; -1 in a synthesis-only run
    int iteration = 0;               // 0-based; stays at I during the synthesis passes
    int implicate = -1;              // 0-based; -1 while imputing

    // Listing and summary tables: print level 2 and more, or 1 unless
    // procedure flag bit 1 or 2 is set.
    bool prints_listing() const {
        return print_level >= 2 || (print_level == 1 && (procedure_flags & kQuietFlags) == 0);
    }
    // Per target: heading line, model warnings, coefficients, bounds errors.
    bool prints_model_details() const { return print_level >= 3; }
    bool prints_inverse_matrix() const { return print_level >= 511; }
    // Seed 0: no perturbation, deterministic draws.
    bool perturbs() const { return seed != 0; }
    bool synthesizes() const { return (procedure_flags & kSynthesizeFlag) != 0; }
};

// Statistics of one model variable's observed values: their sums about
// the first of them, so that the standard deviation keeps its digits when
// the values share leading ones.
struct VariableStatistics {
    std::int32_t valid_count;
    std::int32_t missing_count;
    double minimum;  // starts at +DBL_MAX
    double maximum;  // starts at -DBL_MAX
    double origin;             // the first value
    double deviation_sum;      // of value - origin
    double deviation_squares;  // of (value - origin)^2
};

// The codes of the categorical variables while the data are read: one chain
// per model variable in order of first appearance. Node v is variable v's
// head (link -1: no code yet); new nodes follow the heads; link 0 ends a chain.
struct CodeChains {
    CodeValue* values = nullptr;
    std::int32_t* frequencies = nullptr;
    std::int32_t* links = nullptr;
    std::int32_t* lengths = nullptr;  // per model variable: codes in its chain
    std::int32_t capacity = 0;
    std::int32_t used = 0;
};

// Bytes of one value of the data set (a number or 8 characters).
inline constexpr int kValueBytes = 8;

// Order status of a variable.
constexpr std::int16_t kNotOrdered = -1;      // a transfer variable without missing values
constexpr std::int16_t kWaiting = -2;         // waiting to be ordered (never ordered: not imputed)
constexpr std::int16_t kExcluded = -3;        // a transfer variable with missing values, or its interaction

// Role of a variable in the current model.
enum VariableRole : std::int16_t { kNoRole = 0, kPredictorRole = 1, kTargetRole = 2, kOffsetRole = 3 };

// Case status in the data pass of a target.
enum CaseStatus : int {
    kTargetKnown = 0,
    kTargetToDraw = 1,     // missing, or any case while synthesizing
    kTargetNotApplying = 2,
    kTargetKnownAgain = 4,  // known now, but a merge record still marks it as not applying
};

struct ImputeRun {
    ImputeControlFile control;
    RunParameters parameters;
    std::string data_set_path;                 // the data set, or <base>.dat in /SAS mode
    VariableStatistics* statistics = nullptr;  // per model variable
    std::int16_t* synthesize_list = nullptr;   // model variables with the synthesize bit, in order
    int synthesize_count = 0;
    bool has_mixed_variable = false;           // a model variable of model type 3
    std::int16_t* predictor_list = nullptr;    // the current target's predictors
    int predictor_capacity = 0;
    int predictor_count = 0;
    runtime::biofile* work_file = nullptr;        // <base>.wk0: one work record per case
    runtime::biofile* draw_file = nullptr;        // <base>.wk1: the cases that get new values
    runtime::biofile* fit_file = nullptr;         // <base>.wk2: the fit cases
    runtime::biofile* merge_file = nullptr;       // the current merge file (.wk3 or .wk4)
    runtime::biofile* spare_merge_file = nullptr; // the other one

    // The work record.
    std::int32_t* slot_offsets = nullptr;      // per variable: byte offset of its slot
    std::int32_t record_length = 0;            // W
    bool has_numeric_variables = false;
    bool has_categorical_variables = false;
    double missing_code = kDefaultMissingCode; // the data set's missing value, compared byte for byte
    int case_count = 0;                        // records read

    // Codes: the chains while reading, then the compacted tables.
    CodeChains chains;
    std::int16_t* category_counts = nullptr;   // per variable; 1 for numeric model variables
    std::int32_t* code_offsets = nullptr;      // per model variable: its first code in the tables, -1 numeric
    CodeValue* code_values = nullptr;          // the categorical model variables' codes, variable after variable
    std::int32_t* code_frequencies = nullptr;
    std::int32_t code_count = 0;

    // The largest model's design (columns and packed elements), and the
    // arrays sized for the largest model's fits.
    int design_capacity = 0;
    std::int64_t triangle_capacity = 0;
    double* matrix = nullptr;
    numerics::ColumnFlag* column_flags = nullptr;
    std::int16_t* column_map = nullptr;
    double* coefficients = nullptr;
    double* origins = nullptr;                 // of the design columns, laid out as the coefficients
    std::int16_t* roles = nullptr;             // per variable: VariableRole in the current model

    // Imputation order.
    std::int16_t* order = nullptr;             // per position the variable, the rest -1
    std::int16_t* order_status = nullptr;      // per variable: its position, or kNotOrdered ... kExcluded
    int observed_count = 0;                    // positions of the fully observed variables
    bool* never_filled = nullptr;              // per variable: holds missing values nothing fills

    // The current target.
    int target = -1;
    int target_type = 0;                       // model type
    int offset_variable = -1;
    bool restriction_flag = false;             // a predictor or the target is restricted
    bool interaction_flag = false;             // some predictor is an interaction
    bool bounds_flag = false;                  // the target has bounds

    // The data pass.
    unsigned char* record = nullptr;           // the current case's work record
    int case_status = kTargetKnown;
    bool zero_seen = false;                    // a mixed target's fit case held 0
    MergeRecord merge;                         // the merge record read ahead
    // The offset variable's imputed value in the current case, from the merge
    // file; kImputeMarker when it has none.
    double merged_offset = kImputeMarker;

    // A target without a model (model width 0) gets this value or code.
    double constant_value = 0.0;
    int constant_code = 0;
};

// The run in progress.
ImputeRun& impute_run();
// Forgets the previous run (whose memory and files close-down released).
void reset_impute_run();

// Every step of the run begins here: a request to stop ends the run.
void stop_when_interrupted();

// Run parameters from the control file, the convergence tolerance and the
// data set's path.
void settle_run_parameters(ImputeRun& run);
// The observed data's statistics, reset; the synthesize list (only when the
// run synthesizes) and whether a mixed variable exists.
void prepare_variable_lists(ImputeRun& run);
// After the data are read: a variable without valid values becomes a
// transfer variable (logged); with nothing to impute the run synthesizes
// only, or ends with "No missing data to impute".
void settle_variables_to_impute(ImputeRun& run);

}  // namespace impute::procedure
