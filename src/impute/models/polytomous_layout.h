// The layout of a polytomous model: one block per modelled category, in
// category order, of the coefficients (number-of-coefficients entries), the
// as many column flags, and a packed matrix of number-of-coefficients + 1
// columns. A category's mark is its column-map entry after the target map
// start: 0 or more for a modelled category, -2 the reference (final) one,
// -1 a category without a model.
#pragma once

namespace impute::models {

int category_mark(int category);

// The response of a case of category code in the model of category:
// 0 for the category, 1 past it; false for a case of an earlier modelled
// category, which takes no part.
bool polytomous_response(int category, int code, double& y);

// One category's logit, on the workspace pointed at its block.
void fit_polytomous_category(int category);

}  // namespace impute::models
