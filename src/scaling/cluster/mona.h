// Monothetic analysis (TYPE=MONO): binary objects split step by step by the
// variable most associated with the others inside each cluster, after the
// missing codes are estimated from the most associated complete variable.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace kalv::scaling {

// The divisions, by position in the final order (index 0 = position 1).
struct MonotheticSplits {
    std::vector<int> ordering;   // object numbers
    std::vector<int> sizes;      // at a cluster's first position; negative: cannot be split
    std::vector<int> steps;      // the step that separated a position from the one before; 0 never
    std::vector<int> variables;  // the variable used there; 0 none
};

// The association of variables j and k over the objects given: a d - b c,
// with a, b, c, d the objects whose codes are (not 1, 0), (not 1, 1), (1, 0)
// and (1, 1). Codes n x m by columns; object and variable numbers 1-based.
long long binary_association(std::span<const int> codes, int n, int j, int k, std::span<const int> objects);

// Estimates the missing codes (anything but 0 and 1) from the most
// associated complete variable, printing the counts. AbortFlag, after the
// message, when the codes cannot be completed.
void estimate_missing_codes(std::vector<int>& codes, int n, int m, std::span<const std::string> object_labels,
                            std::span<const std::string> variable_labels);

// Splits the n objects of complete codes until no cluster can be divided,
// printing the trace with P=TRAC.
MonotheticSplits split_binary_objects(std::span<const int> codes, int n, int m,
                                      std::span<const std::string> object_labels,
                                      std::span<const std::string> variable_labels);

// The final ordering with the step and variable of each separation.
void print_final_ordering(const MonotheticSplits& splits, std::span<const std::string> object_labels,
                          std::span<const std::string> variable_labels);

// Each separation drawn as a bar whose length falls with its step.
void print_separation_plot(const MonotheticSplits& splits, std::span<const std::string> object_labels,
                           std::span<const std::string> variable_labels);

}  // namespace kalv::scaling
