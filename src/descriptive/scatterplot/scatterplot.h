// SCATTERPLOT: character scatter plots of pairs of variables, optionally
// weighted, with scales given by the user or taken from the data, after a
// table of the count, mean, standard deviation, minimum and maximum of every
// variable plotted.
#pragma once

#include "core/matrix/shifted_sums.h"

#include <array>
#include <string>
#include <vector>

namespace kalv::descriptive {

// One plot request: an X and Y variable pair with its weight, scales and label.
struct PlotRecord {
    int XVariable = 0;
    int YVariable = 0;
    int PlotWeightVariable = 0;             // 0: none
    std::array<double, 3> XScale{};         // minimum, maximum, increment
    std::array<double, 3> YScale{};
    std::string PlotLabel;                  // at most 100 characters
};

// The command's state, kept for the session.
struct ScatterplotModuleData {
    int PlotVariableCount = 0;        // entries of VariableList
    int PlotCount = 0;                // plot records
    int PlotInputSet = 0;             // the unit set GETDIC gave
    int PlotCaseCount = 0;            // cases read by describe_plot_variables
    int RecodeSetNumber = 0;
    int ListingLevel = 0;
    std::vector<int> VariableList;    // sorted, each variable once
    std::vector<PlotRecord> Plots;    // the scratch records of the plot requests
};

ScatterplotModuleData& scatterplot_module_data();

// Per-variable results of the first data pass, in VariableList order.
struct PlotVariableSums {
    std::vector<double> minimum;
    std::vector<double> maximum;
    std::vector<core::ShiftedMoments> moments;  // count, mean and sum of squares about the mean
};

// The SCATTERPLOT command entry.
void run_scatterplot_command();

// Reads the plot requests, prints the heading and run conditions and readies
// the input set; AbortFlag on failure or cancel.
void read_scatterplot_options();

// The first data pass and its table of N, mean, SD, minimum and maximum.
void describe_plot_variables(PlotVariableSums& sums);

// The second data pass and the plots; the cell lists stay in CommandWorkArrays.
void draw_scatterplots(const PlotVariableSums& sums);

// The standard deviation (divisor n - 1) of a variable's unweighted values;
// 0 for fewer than two values.
double plot_standard_deviation(const core::ShiftedMoments& moments);

// The symbol of a cell whose weight sum is s: blank, 1-9, X or *.
char plot_symbol(double weight_sum);

// Grid rows above row 1 (H) for a page of `page_length` lines.
int plot_height(int page_length);

// The span of a scale from its minimum and maximum.
double plot_span(double minimum, double maximum);

}  // namespace kalv::descriptive
