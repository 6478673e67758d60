// The test statistics of TABLES: what each receives, the order in which they
// run after a table is printed, and the statistics themselves. A statistic
// prints its own lines; a refusal prints one line and sets no flag.
#pragma once

#include "descriptive/tables/tables.h"

#include <functional>
#include <string_view>
#include <vector>

namespace kalv::descriptive {

// What the statistics of one table share besides the table.
struct TableWork {
    std::vector<double> Rows;  // at least max(nr, nc); the rank sums of the strata from order 7 on
    double TieSum = 0.0;       // the sum of t^3 - t over tied column codes, from order 7 on
    long long CodeRange = 0;   // for Kappa
};

using TableStatistic = std::function<void(const DenseTable&, TableWork&)>;

// The routines in their order of running; tests put stand-ins in their place.
struct TableStatistics {
    TableStatistic ChiSquare;              // 1
    TableStatistic GoodnessOfFit;          // 2
    TableStatistic FisherExact;            // 3
    TableStatistic Spearman;               // 4
    TableStatistic KendallWFriedman;       // 5, for either flag
    TableStatistic KolmogorovSmirnov;      // 6
    TableStatistic RankSums;               // 7, also for Mann-Whitney, Kruskal-Wallis
    TableStatistic MannWhitney;            // 8
    TableStatistic CochranQ;               // 9
    TableStatistic KruskalWallis;          // 10
    TableStatistic Ordinal;                // 11
    TableStatistic SignWilcoxon;           // 12, for either flag
    TableStatistic Kappa;                  // 13
    TableStatistic Ntiles;                 // 13, when Kappa is not asked for
    TableStatistic Gini;                   // 14
    TableStatistic Nominal;                // 15
};

// The routines TABLES runs.
const TableStatistics& table_statistics();

// Runs the statistics the analysis asks for on the printed table, in order;
// AbortFlag after the rank sums or Kruskal-Wallis ends the sequence, and Gini
// and the nominal statistics run only without it.
void run_table_statistics(const DenseTable& table, const TablesAnalysisRecord& analysis,
                          TableWork& work, const TableStatistics& routines);

// Chi-square test of independence, Yates's correction for 2 x 2 tables, the
// likelihood ratio, Cramer's V and the contingency coefficient.
void test_chi_square(const DenseTable& table);

// Chi-square and G goodness of fit of a one-row table against the analysis's
// expected percentages.
void test_goodness_of_fit(const DenseTable& table);

// The refusal of a statistic still to come: " ***** <request> is not available yet".
void refuse_unavailable_statistic(std::string_view request);

}  // namespace kalv::descriptive
