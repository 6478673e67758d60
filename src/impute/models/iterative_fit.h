// The Newton-Raphson iterations that the logistic, Poisson and polytomous
// fits share: passes over the fit cases of <base>.wk2 from the workspace's
// starting coefficients, with step halving, until the largest relative change
// falls below the tolerance, the iteration limit is reached or the
// information matrix is singular (the last two are logged warnings).
#pragma once

#include <functional>

namespace impute::models {

// The bound of the logit and log links: ln(2.220446049250313e-16).
constexpr double kLinkBound = 36.04365338911715;
// The mean that stands for exp of a linear predictor above the bound: 2^52.
constexpr double kLargestMean = 4503599627370496.0;

// Weight, residual and log-likelihood term of one case.
struct CaseTerms {
    double weight;
    double residual;
    double log_likelihood;
};
CaseTerms logistic_terms(double eta, double y);
// exposure: the offset variable's value, or 0 without one.
CaseTerms poisson_terms(double eta, double y, double exposure);

enum class FitLink { Logistic, Poisson };

// A fit case's response; false leaves the case out of this fit.
using FitResponse = std::function<bool(const unsigned char* record, double& y)>;

// Iterates from the workspace's coefficients. On return the coefficients are
// the fit's, the matrix holds the inverse factor of the last information
// matrix (rows and columns of singular coefficients 0) and <base>.wk2 is rewound.
void iterate_fit(FitLink link, const FitResponse& response, double previous_log_likelihood);

}  // namespace impute::models
