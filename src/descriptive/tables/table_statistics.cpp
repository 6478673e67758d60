#include "descriptive/tables/table_statistics.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"

#include <algorithm>
#include <string>

namespace kalv::descriptive {
namespace {

// A statistic still to come refuses when its flag is set.
TableStatistic unavailable(std::string_view request) {
    return [request](const DenseTable&, TableWork&) { refuse_unavailable_statistic(request); };
}

// One routine for two flags: each flag set refuses.
TableStatistic unavailable(TableTest first, std::string_view first_request, TableTest second,
                           std::string_view second_request) {
    return [=](const DenseTable&, TableWork&) {
        const TablesAnalysisRecord& analysis = tables_state().CurrentAnalysis;
        if (analysis.test(first)) refuse_unavailable_statistic(first_request);
        if (analysis.test(second)) refuse_unavailable_statistic(second_request);
    };
}

TableStatistics make_table_statistics() {
    TableStatistics routines;
    routines.ChiSquare = [](const DenseTable& table, TableWork&) { test_chi_square(table); };
    routines.GoodnessOfFit = [](const DenseTable& table, TableWork&) { test_goodness_of_fit(table); };
    routines.FisherExact = unavailable("STATS=FISH");
    routines.Spearman = unavailable("STATS=SPRM");
    routines.KendallWFriedman = unavailable(TableTest::KendallW, "STATS=KWF", TableTest::Friedman, "STATS=FRIE");
    routines.KolmogorovSmirnov = unavailable("STATS=KS");
    routines.RankSums = [](const DenseTable&, TableWork&) {
        if (tables_state().CurrentAnalysis.PrintRanks) refuse_unavailable_statistic("PRINT=RANK");
    };
    routines.MannWhitney = unavailable("STATS=MW");
    routines.CochranQ = unavailable("STATS=CQ");
    routines.KruskalWallis = unavailable("STATS=KWH");
    routines.Ordinal = unavailable("STATS=ORD");
    routines.SignWilcoxon = unavailable(TableTest::Sign, "STATS=SIGN", TableTest::Wilcoxon, "STATS=WILC");
    routines.Kappa = unavailable("STATS=KAPP");
    routines.Ntiles = unavailable("NTILES=");
    routines.Gini = unavailable("STATS=GINI");
    routines.Nominal = unavailable("STATS=NOM");
    return routines;
}

// The larger of the row and the column code ranges.
long long code_range(const DenseTable& table) {
    const auto range = [](const std::vector<int>& codes) {
        return codes.empty() ? 0LL : static_cast<long long>(codes.back()) - codes.front() + 1;
    };
    return std::max(range(table.RowCodes), range(table.ColumnCodes));
}

}  // namespace

const TableStatistics& table_statistics() {
    static const TableStatistics routines = make_table_statistics();
    return routines;
}

void refuse_unavailable_statistic(std::string_view request) {
    core::print_line("0***** " + std::string(request) + " is not available yet");
}

void run_table_statistics(const DenseTable& table, const TablesAnalysisRecord& analysis,
                          TableWork& work, const TableStatistics& routines) {
    if (core::aborted()) return;
    const auto asked = [&analysis](TableTest t) { return analysis.test(t); };
    work.Rows.assign(static_cast<std::size_t>(std::max({table.RowCount, table.ColumnCount, 1})), 0.0);
    work.TieSum = 0.0;
    work.CodeRange = code_range(table);

    if (asked(TableTest::ChiSquare)) routines.ChiSquare(table, work);
    if (asked(TableTest::GoodnessOfFit)) routines.GoodnessOfFit(table, work);
    if (asked(TableTest::FisherExact)) routines.FisherExact(table, work);
    if (asked(TableTest::Spearman)) routines.Spearman(table, work);
    if (asked(TableTest::KendallW) || asked(TableTest::Friedman)) routines.KendallWFriedman(table, work);
    if (asked(TableTest::KolmogorovSmirnov)) routines.KolmogorovSmirnov(table, work);
    if (asked(TableTest::MannWhitney) || asked(TableTest::KruskalWallis) || analysis.PrintRanks)
        routines.RankSums(table, work);
    if (core::aborted()) return;
    if (asked(TableTest::MannWhitney)) routines.MannWhitney(table, work);
    if (asked(TableTest::CochranQ)) routines.CochranQ(table, work);
    if (asked(TableTest::KruskalWallis)) routines.KruskalWallis(table, work);
    if (core::aborted()) return;
    if (asked(TableTest::Ordinal)) routines.Ordinal(table, work);
    if (asked(TableTest::Sign) || asked(TableTest::Wilcoxon)) routines.SignWilcoxon(table, work);
    if (asked(TableTest::Kappa))
        routines.Kappa(table, work);
    else if (analysis.NtileCount != 0)
        routines.Ntiles(table, work);
    if (asked(TableTest::Gini) && !core::aborted()) routines.Gini(table, work);
    if (asked(TableTest::Nominal) && !core::aborted()) routines.Nominal(table, work);
}

}  // namespace kalv::descriptive
