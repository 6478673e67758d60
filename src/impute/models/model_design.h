// The design columns of a model and the cross-products of its fit cases.
//
// Design columns, in order: the intercept (column 0); per predictor in list
// order one column for a numeric variable (its value) and for a categorical
// one of at most two categories (1 above the first category), two for a
// mixed variable (1 when not 0, then the value), k for a categorical one of
// k >= 3 categories (1 in the case's category column, or for a numeric
// interaction of type 6 the numeric factor stored with the category); then
// the target: one column, or k for a polytomous target. A numeric column,
// and a linear model's target, holds its value less the column's origin:
// the cross-products of such deviations keep their digits where those of
// values sharing leading digits would cancel in the fits.
#pragma once

namespace impute::models {

// Adds the current work record into the cross-products matrix. A count
// target's offset value multiplies the predictors' products and is taken
// from its value; it must be above 0 ("Invalid offset value"). The products
// are those of the values less their column's origin: the first case added
// into a cleared matrix sets the origins (the workspace's origins).
void add_case_to_crossproducts();

// Lays out the design columns of the current target and predictors: sets the
// number of coefficients, the model width and one flag per design column
// (1 predictor, 2 target, 0 a category column that is empty, holds every case
// or is a reference, -2 a polytomous target's reference). "No cases" when
// no fit case was added; "No codes for variable %s" for a variable of no category.
// Then moves the origin of every numeric predictor's value column and of a
// linear model's target to the column's mean (the workspace's origins).
void setup_regression_design();

// The fit cases' count n (the sum of the multipliers), the target's sum, mean and
// sum of squared deviations from the mean, from the cross-products of a
// one-column target (before the design is set up).
struct TargetSums {
    double n = 0.0;
    double sum = 0.0;
    double mean = 0.0;
    double deviation_squares = 0.0;
};
TargetSums target_sums();

// The sum of the squares of column c's values themselves (not of their
// deviations from its origin).
double raw_square_sum(const double* matrix, int c, double origin);

// The intercept at the predictors' 0: coefficient 0, the model's value at the
// origins, less each further coefficient times its column's origin.
double intercept_at_zero(const double* coefficients, const double* origins, int count);

}  // namespace impute::models
