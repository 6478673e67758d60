// MINISSA: smallest space analysis, the non-metric multidimensional scaling
// of one matrix of similarities or dissimilarities in the Guttman-Lingoes
// manner, optionally continued by Kruskal's stress. It can start from a given
// configuration and place additional points one at a time into it.
#pragma once

#include <string>
#include <vector>

namespace kalv::scaling {

inline constexpr double kMinissaDefaultMissingCode = 99.999;
inline constexpr int kMinissaMostDimensions = 10;

// The command's private block, kept for the session; every run sets it again.
struct MinissaOptions {
    int min_dims = 2;              // 0: chosen from the data
    int max_dims = 2;
    bool similarities = true;      // false: dissimilarities
    int kruskal = 0;               // 1: each solution continued by Kruskal's stress
    bool euclidean = true;         // false: city block
    bool global_monotonicity = true;
    bool ties_equal = true;        // exactly one of the three
    bool ties_large = false;
    bool ties_small = false;
    int data_matrix = 0;           // 0: none
    int config_matrix = 0;
    int addpts_matrix = 0;
    int missing_given = 0;         // 1 when a missing-data code was given
    double missing_code = kMinissaDefaultMissingCode;
    double tie_value = 0.0;
    bool print_distances = false;     // PRINT=DIST
    bool print_input_matrix = false;  // PRINT=M
    bool print_input_config = false;  // PRINT=CONF
    int points = 0;                   // listed variables; -1 (ALL) or 0 = all, list empty
    std::vector<int> variables;       // the VARS= list
    bool write_text = false;
    int output_matrix = 999;
    int max_tie_entries = 100;
    std::string title;                // trimmed

    bool operator==(const MinissaOptions&) const = default;
};

MinissaOptions& minissa_options();

// The command entry.
void run_minissa_command();

// Options from the run file or dialog 188, their checks and the run
// conditions. AbortFlag on failure or cancel.
void read_minissa_options();

// The checks of the options as read: the refusal's message, empty when they
// stand. Cuts MAXD to 10 first.
std::string check_minissa_options(MinissaOptions& options);

// The run conditions under the command heading.
void print_minissa_conditions(const MinissaOptions& options);

}  // namespace kalv::scaling
