// Clustering of objects: the missing-value checks, standardisation and
// dissimilarities of a matrix of measurements, and what every method of
// clustering objects works on. Each method lives in a file of its own and is
// called by cluster_objects once the dissimilarities stand.
#pragma once

#include "core/matrix/numerics.h"
#include "core/uninitialised_vector.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace kalv::scaling {

// The n objects as the methods see them. Positions are 1-based.
struct ObjectData {
    int n = 0;
    int m = 0;  // variables of the measurements (n for a dissimilarity matrix)
    bool from_measurements = false;  // false: the input was a dissimilarity matrix
    // Objects by variables, by columns, as clustered (standardized when asked);
    // empty for a dissimilarity matrix.
    std::span<const double> measurements;
    // Packed symmetric of order n, zero diagonal; its pages are first touched
    // by the threads that compute it.
    core::UninitialisedVector<double> dissimilarities;
    std::span<const std::string> object_labels;    // 24 characters
    std::span<const std::string> variable_labels;  // 24 characters
    double max_dissimilarity = 0.0;

    double d(int i, int j) const {
        return dissimilarities[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)];
    }
    // A value above every dissimilarity.
    double large() const { return 1.1 * max_dissimilarity + 1.0; }
    // Measurement of object i on variable j.
    double x(int i, int j) const {
        return measurements[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) +
                            static_cast<std::size_t>(i - 1)];
    }
};

// Lists objects and variables with only missing values; AbortFlag when one
// must be removed.
void check_missing_measurements(std::span<const double> measurements, int n, int m,
                                std::span<const std::string> object_labels,
                                std::span<const std::string> variable_labels);

// Replaces each present value by its deviation from the variable's average in
// mean absolute deviations, within -49 to 49; AbortFlag after all variables
// when one has no deviation.
void standardize_measurements(std::span<double> measurements, int n, int m,
                              std::span<const std::string> object_labels,
                              std::span<const std::string> variable_labels);

// Euclidean or city-block dissimilarities over the variables both objects
// have, scaled up to all m; AbortFlag after all pairs when two objects share
// none.
void compute_object_dissimilarities(std::span<const double> measurements, int n, int m,
                                    std::span<double> dissimilarities,
                                    std::span<const std::string> object_labels);

// The largest element of a packed matrix (by all threads).
double max_dissimilarity(std::span<const double> packed);

// The object methods, each for the whole range of cluster counts it runs.
void partition_around_medoids(const ObjectData& data);  // TYPE=PAM
void fuzzy_clustering(const ObjectData& data);          // TYPE=FUZZ
void agglomerative_nesting(ObjectData& data);           // TYPE=AGGL, overwrites the dissimilarities
void divisive_analysis(const ObjectData& data);         // TYPE=DIVI

}  // namespace kalv::scaling
