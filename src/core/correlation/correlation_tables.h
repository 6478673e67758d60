// The correlation engine's printed tables of statistics per variable and per
// pair. Each table fits its columns to its values before it prints, so that
// a mean of values that share many leading digits never runs into its
// neighbour.
#pragma once

#include "core/matrix/fit_rounding.h"

#include <span>
#include <string>

namespace kalv::core {

struct VariableMeansRow {
    std::string name;  // the variable's name, 24 characters
    int variable = 0;
    double weight = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
};

// t with its digits past the double's, where the pair's cases carried
// it, and the significant digits it holds (no more than a double's).
struct PairedStatisticsRow {
    std::string x, y;  // identifiers, 7 characters
    double weight = 0.0;
    double mean_x = 0.0, deviation_x = 0.0, mean_y = 0.0, deviation_y = 0.0;
    double t = 0.0, r = 0.0, p = 0.0;
    double t_low = 0.0;
    int t_digits = kDoubleDigits;
    bool tested = true;  // false: t and p print blank
};

// One variable regressed on another. Each figure prints the significant
// digits the sums or the pair's cases hold of it, zeros past them (and no
// more than a double's); the constant with its digits past the double's,
// and F where the cases carried it.
struct RegressionEquation {
    std::string dependent, independent;  // identifiers
    double slope = 0.0, constant = 0.0, error = 0.0, f = 0.0, p = 0.0;
    double constant_low = 0.0, f_low = 0.0;
    int slope_digits = kDoubleDigits, constant_digits = kDoubleDigits, error_digits = kDoubleDigits,
        f_digits = kDoubleDigits;
    bool defined = true;  // false: the numbers print blank
    bool tested = true;   // false: the standard error, F and P print blank
};

// t as in PairedStatisticsRow.
struct PartWholeRow {
    std::string x;  // identifier, 7 characters
    double weight = 0.0;
    double mean = 0.0, deviation = 0.0, t = 0.0, r = 0.0, p = 0.0;
    double t_low = 0.0;
    int t_digits = kDoubleDigits;
    bool tested = true;  // false: t and p print blank
};

// One significant correlation, kept until the group's list is printed; t
// as in PairedStatisticsRow.
struct SignificantCorrelation {
    std::string x;  // identifiers, 7 characters
    std::string y;
    double r = 0.0;
    double t = 0.0;
    double p = 0.0;
    double t_low = 0.0;
    int t_digits = kDoubleDigits;
};

// A correlation that cannot be computed prints as 99; its t and p, and the
// equations of its pair, print blank, with a line under the table that says
// why. "Wtd. N" in the headings reads "   N  " when `weighted` is false.
void print_variable_means(std::span<const VariableMeansRow> rows, bool weighted);
void print_paired_statistics(std::span<const PairedStatisticsRow> rows, bool weighted);
// The equations two by two (each pair both ways), on a new page when fewer
// than seven lines are left.
void print_regression_equations(std::span<const RegressionEquation> equations);
void print_part_whole_correlations(std::span<const PartWholeRow> rows, bool weighted);
// The significant pairs under their heading (the caller prints the line
// before it), the T column widened where a t needs it.
void print_significant_pairs(std::span<const SignificantCorrelation> pairs);

}  // namespace kalv::core
