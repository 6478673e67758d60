// The design columns of a model and the cross-products of its fit cases.
//
// Design columns, in order: the intercept (column 0); per predictor in list
// order one column for a numeric variable (its value) and for a categorical
// one of at most two categories (1 above the first category), two for a
// mixed variable (1 when not 0, then the value), k for a categorical one of
// k >= 3 categories (1 in the case's category column, or for a numeric
// interaction of type 6 the numeric factor stored with the category); then
// the target: one column, or k for a polytomous target.
#pragma once

namespace impute::models {

// Adds the current work record into the cross-products matrix. A count
// target's offset value multiplies the predictors' products and is taken
// from its value; it must be above 0 ("Invalid offset value").
void add_case_to_crossproducts();

// Lays out the design columns of the current target and predictors: sets the
// number of coefficients, the model width and one flag per design column
// (1 predictor, 2 target, 0 a category column that is empty, holds every case
// or is a reference, -2 a polytomous target's reference). "No cases" when
// no fit case was added; "No codes for variable %s" for a variable of no category.
void setup_regression_design();

}  // namespace impute::models
