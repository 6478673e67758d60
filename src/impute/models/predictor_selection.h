// The choice of a model's predictors and the reduction of its cross-products.
#pragma once

namespace impute::models {

// Chooses the predictors (stepwise when the predictor limit is below the
// number of predictors or a minimum gain is set, else all), inverts the
// cross-products by Cholesky factors and reduces the matrix to the kept
// columns. Rebuilds the predictor list, one flag and one origin per model
// column (flag 1 a coefficient, 2 a target column), the column map (a
// dropped column's slot is -1, also one of the two columns of a mixed
// predictor) and sets the number of coefficients and the model width. The
// matrix then holds L^-1 in the predictor block, each target row the
// least-squares coefficients (the intercept at the origins, less the
// target's origin) and each target diagonal the square root of the residual
// sum of squares.
// "Can't invert initial crossproducts matrix" when no predictor column is left.
void select_model_predictors();

// Forward stepwise search: enters, up to the predictor limit, the predictor
// whose columns most raise the explained share of the target's raw sum of
// squares, while that gain exceeds the minimum gain; then flags the entered
// columns and inverts the matrix for them. Returns 0 when a selection was
// made, 1 when the search could not run (no cases, a variable of no
// category, a model width that does not fit the target).
int search_stepwise_predictors();

}  // namespace impute::models
