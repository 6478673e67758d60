// How both paths of QUORVEX's options lay out variable_list, so that a run
// file saved from the dialog gives the same block: the analysis variables
// (continuous, categorical, count, mixed, transfer, then the weight, cluster
// and stratum), then the interaction, means, table, subgroup, pair,
// difference and contrast lists, the predictors with room for the
// categorical predictors added to them, the categorical predictors and the
// regression subgroups.
#pragma once

#include "imputation_bridge/quorvex.h"

#include <span>
#include <string_view>

namespace kalv::imputation_bridge {

// Empties the lists and the counts and positions that describe them.
void clear_quorvex_lists(QuorvexOptions& options);

// Appends entries after list_end; first and count describe them.
void append_entries(QuorvexOptions& options, std::span<const int> entries, int& first, int& count);

// Appends analysis variables (before any sub-list).
void append_analysis_variables(QuorvexOptions& options, std::span<const int> entries, int& first,
                               int& count);

// The position of the weight, cluster or stratum variable: an analysis
// variable keeps its own, any other is appended. 0 stays 0.
int special_variable_position(QuorvexOptions& options, int number);

// Appends a sub-list and replaces its variables by their positions; the
// status of find_selected_variables.
int append_positions(QuorvexOptions& options, std::span<const int> entries, std::string_view name,
                     int& first, int& count);

// After the predictors: room for `categorical` categorical predictors to join them.
void reserve_predictor_room(QuorvexOptions& options, int categorical);

// Adds each categorical predictor that is not a predictor to the predictors.
void add_categorical_predictors(QuorvexOptions& options);

// The common end of both paths: the heading and run conditions, the
// duplicate check, GETDIC and SETDIC.
void finish_quorvex_options(QuorvexOptions& options);

// The dialog path of read_quorvex_options.
void read_quorvex_dialog(QuorvexOptions& options);

}  // namespace kalv::imputation_bridge
