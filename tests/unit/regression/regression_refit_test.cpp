// REGRESSION near a perfect fit, where the swept sums cannot hold the
// digits: the fit is taken again from the cases, from a file or from a pipe
// alike, and every printed figure is its exact value (exact rational least
// squares of the data as written, refit_fixture/SOURCE.md) to the last
// printed digit or the eleventh significant one; so are the regression
// equations CORRELATIONS prints for a near-perfect pair.
#include "near_perfect_fixture.h"

#include "descriptive/correlations/correlations.h"

#include "core/listing/run_status.h"
#include "core/session_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::regression {
namespace {

// The data go as fixed records after the header this program writes, as
// TRANSFORM TYPE=O leaves them: the form a pipe is read in.
enum class RefitLayout { Wampler, Linear, WeightedLinear, Pair, Origin, Line };

// A near-perfect pair for CORRELATIONS: x = i/10, y = 7 + 3x +- a unit of
// y's last decimal (`places` of them, + when floor(i/3) is even): V1 x, V2 y.
std::string line_records(int cases, int places) {
    long long unit = 1;
    for (int k = 1; k < places; ++k) unit *= 10;
    std::string text;
    for (long long i = 0; i < cases; ++i)
        text += decimal_text(i, 1, 10) + decimal_text((70 + 3 * i) * unit + ((i / 3) % 2 == 0 ? 1 : -1), places,
                                                      10 + places);
    return text;
}

// Two nearly collinear predictors: x1 = i, x2 = x1 +- offset/100 (+ when
// floor(i/2) is even), y = 10 + 2 x1 + 3 x2 +- error/1E8 (+ when floor(i/3) is even):
// V1 y (8 decimals), V2 x1, V3 x2 (2 decimals).
std::string pair_records(int cases, int offset, int error) {
    std::string text;
    for (long long i = 0; i < cases; ++i) {
        const long long x2 = 100 * i + ((i / 2) % 2 == 0 ? offset : -offset);
        const long long y = 1000000000 + 200000000 * i + 3000000 * x2 + ((i / 3) % 2 == 0 ? error : -error);
        char x1[24];
        std::snprintf(x1, sizeof x1, "%8lld", i);
        text += decimal_text(y, 8, 16) + x1 + decimal_text(x2, 2, 10);
    }
    return text;
}

// tests/e2e/regression_origin_far's Y9 on X9: x = 1E9 + i, y = x + i +
// a noise of tenths (i = 1..10), through the origin: V1 y, V2 x.
std::string origin_records() {
    constexpr int kNoise[] = {3, -2, 5, -4, 1, 0, -3, 2, 4, -6};
    std::string text;
    for (long long i = 1; i <= 10; ++i) {
        const long long x = 1000000000 + i;
        text += decimal_text(10 * (x + i) + kNoise[i - 1], 1, 14);
        char line[24];
        std::snprintf(line, sizeof line, "%12lld", x);
        text += line;
    }
    return text;
}

// Long double: a double's rounding of the exact value could reach half a
// unit of a figure's 15th digit.
struct ExactFit {
    long double se, f, r_squared, constant;
    std::vector<long double> b, sigma, t;
};

// How close a printed figure is to its exact value.
enum class Agreement {
    Eleven,  // to its last printed digit, or to eleven significant digits where it prints more
    Unit,    // within a unit of its last printed digit, and of its 15th significant digit
    Held,    // every printed non-zero digit within half a unit, and none past the 15th
};

struct Row {
    const char* what;
    RefitLayout layout;
    int cases;
    int offset;  // Wampler, Linear, Line: y's decimals; Pair: x2 - x1 in 1/100
    int error;   // Pair: in 1E-8
    Agreement agreement;
    // Line: F, then B, SIGMA(B) and t hold the slope, the standard error of
    // estimate and the constant of y on x and of x on y.
    ExactFit exact;
};

// Exact values from refit_fixture/SOURCE.md.
const Row kRows[] = {
    {"Wampler1 +-1, 21 cases", RefitLayout::Wampler, 21, 0, 0, Agreement::Eleven,
     {1.162584200374413, 2784002897985.083, 0.9999999999989224, 1.522981366459627,
      {0.5907928388746803, 1.085072015076053, 0.9935388342980213, 1.000161529142549, 1.000000000000000},
      {1.164262312622795, 0.3838969465511969, 0.04998583587606446, 0.002780999050878076, 5.533011744747397E-05},
      {0.5074396314897202, 2.826466906871703, 19.87640732389500, 359.6410897108208, 18073.33955054986}}},
    {"Wampler1 +-1, 20,001 cases", RefitLayout::Wampler, 20001, 0, 0, Agreement::Eleven,
     {0.9827070442166937, 3710138358487497.0, 0.9999999999989222, 1.523077452615112,
      {0.5905333638119649, 1.085175967433353, 0.9935249246803060, 1.000162285261992, 0.9999999855495949},
      {0.03188164358999596, 0.01051311649759560, 0.001368943211274132, 7.616529437099024E-05, 1.515418114501388E-06},
      {18.52267629004129, 103.2211492835201, 725.7605110993546, 13131.47009437586, 659883.8802178504}}},
    {"y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4 +- 1E-4, 200,000 cases", RefitLayout::Linear, 200000, 4, 0,
     Agreement::Eleven,
     {1.000012497803609E-04, 1.054104987453193E+19, 0.9999999999999952, 1000.000000010656,
      {2.999999999993968, 4.999999999991945, 2.000000008378809, 3.999999999978625},
      {7.745849875691905E-10, 7.677019360704459E-08, 7.769395179838311E-07, 7.677282922048695E-10},
      {3873041755.441962, 65129443.66904834, 2574202.961858391, 5210176621.849985}}},
    // Just inside the refinement's bound on the predictors' collinearity
    // (1 - R^2 5E-15).
    {"x2 = x1 +- 1.4, y +- 1E-4, 1,000 cases", RefitLayout::Pair, 1000, 140, 10000, Agreement::Unit,
     {1.001497881159544E-04, 1.038539895945270E+17, 0.9999999999999952, 10.00000049910449,
      {1.999999856971769, 3.000000142429423},
      {2.262155297620471E-06, 2.262166698980767E-06},
      {884112.5359852794, 1326162.277864444}}},
    // Just outside it: rotations.
    {"x2 = x1 +- 1.38, y +- 1E-4, 1,000 cases", RefitLayout::Pair, 1000, 138, 10000, Agreement::Unit,
     {1.001497881159544E-04, 1.038539945596404E+17, 0.9999999999999952, 10.00000049910449,
      {1.999999854907575, 3.000000144493618},
      {2.294939942197486E-06, 2.294951723603677E-06},
      {871482.4375719845, 1307217.10336583}}},
    // Inside it, 1 - R^2 5E-19 and 5E-23: refined.
    {"x2 = x1 +- 1.45, y +- 1E-6, 1,000 cases", RefitLayout::Pair, 1000, 145, 100, Agreement::Unit,
     {1.001497881159544E-06, 1.038539787766753E+21, 1.0, 10.00000000499104,
      {1.999999998618831, 3.00000000137518},
      {2.184150499494446E-08, 2.184160950740051E-08},
      {91568781.50483501, 137352515.1779086}}},
    {"x2 = x1 +- 1.45, y +- 1E-8, 1,000 cases", RefitLayout::Pair, 1000, 145, 1, Agreement::Unit,
     {1.001497881159544E-08, 1.038539787769217E+25, 1.0, 10.00000000004991,
      {1.999999999986188, 3.000000000013752},
      {2.184150499494446E-10, 2.184160950740051E-10},
      {9156878156.74386, 13735251511.55767}}},
    // Outside it again, 1 - R^2 5E-23: the rotations.
    {"x2 = x1 +- 1.38, y +- 1E-8, 1,000 cases", RefitLayout::Pair, 1000, 138, 1, Agreement::Unit,
     {1.001497881159544E-08, 1.038539945845304E+25, 1.0, 10.00000000004991,
      {1.999999999985491, 3.000000000014449},
      {2.294939942197486E-10, 2.294951723603677E-10},
      {8714825007.88417, 13072170404.1062}}},
    {"Wampler1 +-1E-4, 21 cases", RefitLayout::Wampler, 21, 4, 0, Agreement::Unit,
     {1.162584200374413E-04, 2.784002522749125E+20, 1.0, 1.000052298136646,
      {0.9999590792838875, 1.000008507201508, 0.9999993538834298, 1.000000016152914, 1.000000000000000},
      {1.164262312622795E-04, 3.838969465511970E-05, 4.998583587606447E-06, 2.780999050878076E-07,
       5.533011744747397E-09},
      {8588.778219843149, 26048.87890318620, 200056.5432901515, 3595830.123844067, 180733395.5054986}}},
    {"Wampler1 +-1E-4, 20,001 cases", RefitLayout::Wampler, 20001, 4, 0, Agreement::Unit,
     {9.827070442166937E-05, 3.710137858658580E+23, 1.0, 1.000052307745261,
      {0.9999590533363812, 1.000008517596743, 0.9999993524924681, 1.000000016228526, 0.9999999999985549},
      {3.188164358999596E-06, 1.051311649759560E-06, 1.368943211274132E-07, 7.616529437099024E-09,
       1.515418114501388E-10},
      {313647.2718270257, 951200.8335734223, 7304900.190576402, 131293396.0916201, 6598838897.524863}}},
    {"tests/e2e/regression_origin_far's Y9 on X9 through the origin", RefitLayout::Origin, 10, 0, 0, Agreement::Unit,
     {2.953340841245160, 2573.328707718994, 0.9965147736718809, 0.0,
      {1.000000005500000}, {9.339283713766396E-10}, {1070745933.144711}}},
    // t and F past what a double holds (t from 1E12, F from 1E16): every
    // digit they print right, zeros after the 15th.
    {"y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4 +- 1E-10, 1,000 cases", RefitLayout::Linear, 1000, 10, 0,
     Agreement::Held,
     {1.0024037219638488732E-10L, 3.3825666016122152247E+28L, 1.0L, 1.0000000000000009150E+3L,
      {2.9999999999999931144L, 5.0000000000001593024L, 1.9999999999956370036L, 4.0000000000000019963L},
      {1.0998134808862687088E-13L, 1.0901813498886842693E-12L, 1.1011625916157846565E-11L,
       1.0979570480497050462E-14L},
      {2.7277352497829783978E+13L, 4.5863928973933529308E+12L, 1.8162622079823365555E+11L,
       3.6431297627764033106E+14L}}},
    {"y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4 +- 1E-4, 1,000 cases", RefitLayout::Linear, 1000, 4, 0, Agreement::Held,
     {1.0024037219638488732E-4L, 3.3825666044278077116E+16L, 9.9999999999999264612E-1L, 1.0000000009149876485E+3L,
      {2.9999999931143589246L, 5.0000001593023837399L, 1.9999956370036047804L, 4.0000000019963000838L},
      {1.0998134808862687088E-7L, 1.0901813498886842693E-6L, 1.1011625916157846565E-5L, 1.0979570480497050462E-8L},
      {2.7277352435222493656E+7L, 4.5863930435178710707E+6L, 1.8162582458135656193E+5L,
       3.6431297645945965551E+8L}}},
    {"Wampler1 +-1E-8, 20,001 cases", RefitLayout::Wampler, 20001, 8, 0, Agreement::Held,
     {9.8270704421669369281E-9L, 3.7101378586085975831E+31L, 1.0L, 1.0000000052307745262L,
      {9.9999999590533363812E-1L, 1.0000000008517596743L, 9.9999999993524924680E-1L, 1.0000000000016228526L,
       9.9999999999999985550E-1L},
      {3.1881643589995956454E-10L, 1.0513116497595600622E-10L, 1.3689432112741321944E-11L,
       7.6165294370990244592E-13L, 1.5154181145013884794E-14L},
      {3.1366011387791832097E+9L, 9.5119273250749613190E+9L, 7.3049049200843604990E+10L,
       1.3129339396113484689E+12L, 6.5988388975343980574E+13L}}},
    {"y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4 +- 1E-8, weights 1 to 3, 1,000 cases", RefitLayout::WeightedLinear, 1000,
     8, 0, Agreement::Held,
     {1.0022063280053755040E-8L, 3.3809366902783941949E+24L, 1.0L, 9.9999999999995043654E+2L,
      {2.9999999999994812502L, 5.0000000000411850959L, 1.9999999993619828618L, 4.0000000000004207047L},
      {1.1000282292688886928E-11L, 1.0903077784021013979E-10L, 1.1018868480359862652E-9L,
       1.0983459782264912679E-12L},
      {2.7272027391454944841E+11L, 4.5858610743554687797E+10L, 1.8150684010130460592E+9L,
       3.6418397110710554367E+12L}}},
    // CORRELATIONS' equations of a near-perfect pair: F from 1E16.
    {"x = i/10, y = 7 + 3x +- 1E-6, 200 cases", RefitLayout::Line, 200, 6, 0, Agreement::Held,
     {0.0L, 5.9408822926715537832E+16L, 0.0L, 0.0L,
      {2.9999999985149628741L, 3.3333333349833634757E-1L},
      {1.0049506197538780525E-6L, 3.3498354008377979048E-7L},
      {7.0000000247761194030L, -2.3333333427470277430L}}},
    {"x = i/10, y = 7 + 3x +- 1E-8, 500 cases", RefitLayout::Line, 500, 8, 0, Agreement::Held,
     {0.0L, 9.3377232120511056691E+21L, 0.0L, 0.0L,
      {2.9999999999976095904L, 3.3333333333359893438E-1L},
      {1.0019920398646846579E-8L, 3.3399734662182768279E-9L},
      {7.0000000000996407186L, -2.3333333333684061122L}}},
};

// The printed number agrees with the exact one as `agreement` asks; half
// a unit is allowed a hair for the exact value's own decimal form.
testing::AssertionResult agrees(const std::string& field, long double exact, Agreement agreement) {
    const long double printed = std::strtold(field.c_str(), nullptr);
    long double allowed = std::max(0.5L * last_digit_unit(field) * (1 + 1e-9L), 5e-12L * std::abs(exact));
    if (agreement == Agreement::Unit) {
        const long double fifteenth =
            exact == 0.0L ? 0.0L : std::pow(10.0L, std::floor(std::log10(std::abs(exact))) - 14);
        allowed = std::max(last_digit_unit(field), fifteenth) * (1 + 1e-9L);
    } else if (agreement == Agreement::Held) {
        return holds_digits(field, exact);
    }
    if (std::abs(printed - exact) <= allowed) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "printed " << field << " for " << static_cast<double>(exact);
}

class RegressionRefitTest : public NearPerfectTest {
protected:
    // The row's dictionary; its records, their length and the run file's
    // lines after the command.
    struct Dataset {
        std::string records;
        int length = 0;
        std::vector<std::string> lines;
    };
    Dataset write_layout(const Row& row) {
        constexpr int kFirst = 1500000000, kSecond = 1600000000;
        Dataset data;
        switch (row.layout) {
        case RefitLayout::Wampler:
            return {wampler_records(row.cases, row.offset), write_wampler_dictionary(row.offset),
                    {"Near-perfect", "", "DEPV=1 VARS=2-6"}};
        case RefitLayout::Linear:
        case RefitLayout::WeightedLinear: {
            const bool weighted = row.layout == RefitLayout::WeightedLinear;
            return {linear_records(row.cases, row.offset, weighted), write_linear_dictionary(row.offset, weighted),
                    {"Near-perfect", weighted ? "WT=6" : "", "DEPV=1 VARS=2-5"}};
        }
        case RefitLayout::Pair:
            write_dictionary({core::TestVariable(1, 'D', 1, 16, 8, kFirst, kSecond, "Y"),
                              core::TestVariable(2, 'C', 17, 8, 0, kFirst, kSecond, "X1"),
                              core::TestVariable(3, 'D', 25, 10, 2, kFirst, kSecond, "X2")});
            return {pair_records(row.cases, row.offset, row.error), 34, {"Near-perfect", "", "DEPV=1 VARS=2-3"}};
        case RefitLayout::Origin:
            write_dictionary({core::TestVariable(1, 'D', 1, 14, 1, kFirst, kSecond, "Y9"),
                              core::TestVariable(2, 'C', 15, 12, 0, kFirst, kSecond, "X9")});
            return {origin_records(), 26, {"Near-perfect", "", "DEPV=1 VARS=2 ZERO"}};
        case RefitLayout::Line:
            write_dictionary({core::TestVariable(1, 'D', 1, 10, 1, kFirst, kSecond, "X"),
                              core::TestVariable(2, 'D', 11, 10 + row.offset, row.offset, kFirst, kSecond, "Y")});
            return {line_records(row.cases, row.offset), 20 + row.offset, {"Near-perfect", "VARS=1,2 PRINT=REGR"}};
        }
        return data;
    }

    // REGRESSION, or CORRELATIONS for a pair.
    void run_command(const Row& row, const Dataset& dataset) {
        if (row.layout != RefitLayout::Line) {
            run(dataset.lines);
            return;
        }
        core::session_state().CurrentCommandName = "CORRELATIONS";
        open_run_file(dataset.lines);
        descriptive::run_correlations_command();
        core::session_state().CurrentCommandName = "REGRESSION";
    }

    // The data as DATAIN: a file, or a pipe a thread feeds.
    void run_fit(const Row& row, bool pipe) {
        const Dataset dataset = write_layout(row);
        run_on_records(dataset.records, dataset.length, pipe, [&] { run_command(row, dataset); });
    }

    // Each way, the slope, constant, standard error of estimate and F.
    void expect_exact_equations(const Row& row, const std::string& what, std::size_t from) {
        const ExactFit& e = row.exact;
        const char* const ways[] = {"         V2         V1", "         V1         V2"};
        for (std::size_t k = 0; k < 2; ++k) {
            const std::string line = line_since(from, ways[k]);
            ASSERT_FALSE(line.empty()) << what << ways[k];
            const std::vector<std::string> values = fields(line, 22);
            ASSERT_GE(values.size(), 5u) << line;
            EXPECT_TRUE(agrees(values[0], e.b[k], row.agreement)) << what << ": slope " << k + 1;
            EXPECT_TRUE(agrees(values[1], e.t[k], row.agreement)) << what << ": constant " << k + 1;
            EXPECT_TRUE(agrees(values[2], e.sigma[k], row.agreement)) << what << ": SE " << k + 1;
            EXPECT_TRUE(agrees(values[3], e.f, row.agreement)) << what << ": F " << k + 1;
        }
    }

    void expect_exact(const Row& row, const std::string& how, std::size_t from) {
        const std::string what = std::string(row.what) + how;
        if (row.layout == RefitLayout::Line) {
            expect_exact_equations(row, what, from);
            return;
        }
        const ExactFit& e = row.exact;
        const std::string se = line_since(from, "      STANDARD ERROR OF ESTIMATE");
        ASSERT_FALSE(se.empty()) << what;
        const Agreement agreement = row.agreement;
        EXPECT_TRUE(agrees(fields(se, 32).at(0), e.se, agreement)) << what << ": SE";
        const std::string f = line_since(from, "      F-RATIO FOR THE REGRESSION");
        EXPECT_TRUE(agrees(fields(f, 32).at(0), e.f, agreement)) << what << ": F";
        const std::string r2 = line_since(from, "      FRACTION OF EXPLAINED VARIANCE");
        EXPECT_TRUE(agrees(fields(r2, 36).at(0), e.r_squared, agreement)) << what << ": R^2";
        const std::string constant = line_since(from, "      CONSTANT TERM");
        EXPECT_TRUE(agrees(fields(constant, 19).at(0), e.constant, agreement)) << what << ": constant";
        for (std::size_t k = 0; k < e.b.size(); ++k) {
            const std::string label = "    V" + std::to_string(k + 2) + " ";
            const std::string line = line_since(from, label);
            ASSERT_FALSE(line.empty()) << what << label;
            // Label and name (34 columns), then B, SIGMA(B), BETA, SIGMA(BETA),
            // the partial and part R, the marginal RSQD and t.
            const std::vector<std::string> values = fields(line, 34);
            ASSERT_GE(values.size(), 8u) << line;
            EXPECT_TRUE(agrees(values[0], e.b[k], agreement)) << what << ": B" << k + 1;
            EXPECT_TRUE(agrees(values[1], e.sigma[k], agreement)) << what << ": SIGMA(B" << k + 1 << ")";
            EXPECT_TRUE(agrees(values[7], e.t[k], agreement)) << what << ": t" << k + 1;
        }
    }
};

TEST_F(RegressionRefitTest, NearPerfectFitsPrintTheirExactValuesFromAFileAndFromAPipe) {
    for (const Row& row : kRows) {
        for (const bool pipe : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (pipe ? " from a pipe" : " from a file"));
            const std::size_t from = mark();
            run_fit(row, pipe);
            core::close_statement_unit(core::kMainRunfileUnit);
            ASSERT_FALSE(core::aborted()) << listing_since(from);
            EXPECT_FALSE(printed_since_has(from, " ***** Invalid regression: standard error <= 0"));
            expect_exact(row, pipe ? " from a pipe" : " from a file", from);
        }
    }
}

}  // namespace
}  // namespace kalv::regression
