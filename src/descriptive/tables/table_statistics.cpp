/*
 * Runs the test statistics an analysis asks for on one finished table, in a fixed order, and
 * supplies the small helpers they share for division, probabilities, formatting and paging. The
 * routines sit in a table of callables with one common signature, so the runner can be given
 * others. Results pass between them through the work area: the rank sums step fills it, and the
 * Mann-Whitney and Kruskal-Wallis steps read it. A statistic without a value travels as NaN from
 * the division through the probability to the printed field.
 */
#include "descriptive/tables/table_statistics.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kalv::descriptive {
namespace {

// A statistic without a value, in a field of the least width.
constexpr std::string_view kNoValueField = "*****";

// Reads the analysis in the shared state, while the runner below tests the one it is handed; the
// two must be the same analysis for the paired tests to print what was asked.
bool asked(TableTest test) { return tables_state().CurrentAnalysis.test(test); }

// Each lambda fits a routine with its own parameters to the common signature, taking the extra
// arguments from the work area or the shared state at the time of the call.
TableStatistics make_table_statistics() {
    TableStatistics routines;
    routines.ChiSquare = [](const DenseTable& table, TableWork&) { test_chi_square(table); };
    routines.GoodnessOfFit = [](const DenseTable& table, TableWork&) { test_goodness_of_fit(table); };
    routines.FisherExact = [](const DenseTable& table, TableWork&) { test_fisher_exact(table); };
    routines.Spearman = [](const DenseTable& table, TableWork&) { compute_spearman_rho(table); };
    routines.KendallWFriedman = [](const DenseTable& table, TableWork&) {
        test_kendall_w_friedman(table, asked(TableTest::KendallW), asked(TableTest::Friedman));
    };
    routines.KolmogorovSmirnov = [](const DenseTable& table, TableWork&) { test_kolmogorov_smirnov(table); };
    // Writes the rank sums and tie sum into the work area, from which the two tests below take
    // them.
    routines.RankSums = [](const DenseTable& table, TableWork& work) {
        compute_rank_sums(table, tables_state().CurrentAnalysis.PrintRanks, work.Rows, work.TieSum);
    };
    routines.MannWhitney = [](const DenseTable& table, TableWork& work) {
        test_mann_whitney(table, work.Rows, work.TieSum);
    };
    routines.CochranQ = [](const DenseTable& table, TableWork&) { test_cochran_q(table); };
    routines.KruskalWallis = [](const DenseTable& table, TableWork& work) {
        test_kruskal_wallis(table, work.Rows, work.TieSum);
    };
    routines.Ordinal = [](const DenseTable& table, TableWork&) { compute_ordinal_statistics(table); };
    routines.SignWilcoxon = [](const DenseTable& table, TableWork&) {
        test_sign_and_wilcoxon(table, asked(TableTest::Sign), asked(TableTest::Wilcoxon));
    };
    routines.Kappa = [](const DenseTable& table, TableWork& work) { compute_kappa(table, work.CodeRange); };
    routines.Ntiles = [](const DenseTable& table, TableWork&) {
        const TablesAnalysisRecord& analysis = tables_state().CurrentAnalysis;
        compute_ntiles(table, analysis.NtileCount, analysis.PrintTable);
    };
    routines.Gini = [](const DenseTable& table, TableWork&) {
        compute_gini_lorenz(table, analysis_variable_name(tables_state().ColumnPosition));
    };
    routines.Nominal = [](const DenseTable& table, TableWork&) { compute_nominal_statistics(table); };
    return routines;
}

}  // namespace

const TableStatistics& table_statistics() {
    // Built on the first call and kept to the end of the program, so the returned reference stays
    // valid.
    static const TableStatistics routines = make_table_statistics();
    return routines;
}

double quotient(double numerator, double divisor) {
    // The comparison is also false for a NaN divisor, which therefore gives no value; a NaN
    // numerator passes through the division.
    return divisor > 0.0 ? numerator / divisor : kNoValue;
}

double chi_square_probability(int df, double x) {
    if (std::isnan(x)) return kNoValue;
    // An upper tail: nothing lies beyond plus infinity, everything beyond minus infinity.
    if (std::isinf(x)) return x > 0.0 ? 0.0 : 1.0;
    return core::compute_chi_square_tail_probability(df, x);
}

double normal_probability(double z) {
    if (std::isnan(z)) return kNoValue;
    return core::compute_normal_two_sided_probability(z);
}

std::string fixed_statistic(double value, int width, int decimals) {
    // Only a free-width field is handled here; with a set width the NaN goes on to the formatter.
    if (std::isnan(value) && width <= 0) return std::string(kNoValueField);
    return core::format_fixed(value, width, decimals);
}

std::string general_statistic(double value, int width, int digits) {
    if (std::isnan(value) && width <= 0) return std::string(kNoValueField);
    return core::format_general(value, width, digits);
}

long long whole_number(double value) {
    constexpr double kLimit = 9.0e18;
    if (std::isnan(value)) return 0;
    // Converting a double outside the range of long long is undefined, and the limit lies just
    // inside it. NaN is caught first because clamping would not remove it. 2.9 becomes 2 and -2.9
    // becomes -2.
    return static_cast<long long>(std::clamp(std::trunc(value), -kLimit, kLimit));
}

int row_code(const DenseTable& table, int i) {
    return table.RowCodes.empty() ? kNoTablesCode : table.RowCodes[static_cast<std::size_t>(i - 1)];
}

bool make_room(int lines) {
    // Reaching the page length exactly already starts a new page: 55 lines used and 5 wanted do
    // not fit a length of 60.
    if (core::listing_state().LineCount + lines >= core::session_settings().PageLength) core::start_new_page();
    return !core::run_status().CancelFlag;
}

void run_table_statistics(const DenseTable& table, const TablesAnalysisRecord& analysis,
                          TableWork& work, const TableStatistics& routines) {
    if (core::aborted()) return;
    const auto asked = [&analysis](TableTest t) { return analysis.test(t); };
    // Reset for each table, so a refused rank sums step leaves zeros and not the sums of the table
    // before. The size is at least 1 even for an empty table.
    work.Rows.assign(static_cast<std::size_t>(std::max({table.RowCount, table.ColumnCount, 1})), 0.0);
    work.TieSum = 0.0;
    work.CodeRange = kappa_code_range(table);

    if (asked(TableTest::ChiSquare)) routines.ChiSquare(table, work);
    if (asked(TableTest::GoodnessOfFit)) routines.GoodnessOfFit(table, work);
    if (asked(TableTest::FisherExact)) routines.FisherExact(table, work);
    if (asked(TableTest::Spearman)) routines.Spearman(table, work);
    if (asked(TableTest::KendallW) || asked(TableTest::Friedman)) routines.KendallWFriedman(table, work);
    if (asked(TableTest::KolmogorovSmirnov)) routines.KolmogorovSmirnov(table, work);
    // Must come before the two tests that read its results, and runs once even when both are asked
    // for.
    if (asked(TableTest::MannWhitney) || asked(TableTest::KruskalWallis) || analysis.PrintRanks)
        routines.RankSums(table, work);
    if (core::aborted()) return;
    if (asked(TableTest::MannWhitney)) routines.MannWhitney(table, work);
    if (asked(TableTest::CochranQ)) routines.CochranQ(table, work);
    if (asked(TableTest::KruskalWallis)) routines.KruskalWallis(table, work);
    if (core::aborted()) return;
    if (asked(TableTest::Ordinal)) routines.Ordinal(table, work);
    if (asked(TableTest::Sign) || asked(TableTest::Wilcoxon)) routines.SignWilcoxon(table, work);
    // Break points give way to Kappa: with both requested, only Kappa runs.
    if (asked(TableTest::Kappa))
        routines.Kappa(table, work);
    else if (analysis.NtileCount != 0)
        routines.Ntiles(table, work);
    // The flag is read again for each of the last two, so an abort during the first also stops the
    // second.
    if (asked(TableTest::Gini) && !core::aborted()) routines.Gini(table, work);
    if (asked(TableTest::Nominal) && !core::aborted()) routines.Nominal(table, work);
}

}  // namespace kalv::descriptive
