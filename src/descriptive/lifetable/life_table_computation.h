// The life-table computation: numbers entered, withdrawn, exposed,
// terminated and surviving per interval, unit and cumulative rates with
// Greenwood standard errors, hazard rates, and net and gross rates per
// termination category; and their printed tables.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace kalv::descriptive {

// Interval widths: the first code's distance from 0, then the steps between codes.
std::vector<double> interval_widths(std::span<const int> duration_codes);

// Fills columns T+1..T+13 of the matrix (D rows, stored by columns) from the
// counts in columns 1..T; returns false when an interval of width 0 or less
// left its hazard uncomputed.
bool compute_overall_rates(std::vector<double>& matrix, int duration_count,
                           int termination_count, std::span<const double> widths);

// Fills columns T+12..T+22 with the rates of category `category` (1..T-2);
// the overall columns T+1..T+11 must be in place.
void compute_category_rates(std::vector<double>& matrix, int duration_count,
                            int termination_count, int category, std::span<const double> widths);

// Computes and prints one group's tables (OVERALL TOTALS, OVERALL RATES and,
// with PRINT=CATE, one table per termination category).
void compute_life_table(std::span<const int> duration_codes, std::vector<double>& matrix,
                        std::span<const int> termination_codes,
                        std::span<const std::string> termination_labels,
                        std::vector<double>& widths, int label_length);

}  // namespace kalv::descriptive
