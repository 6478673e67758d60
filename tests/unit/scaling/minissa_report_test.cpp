// MINISSA's solutions as the command reports them: the perfect fit, the two
// fit measures checked against identities recomputed from the stored
// configuration, the principal axes and rescaling, the dimensionality loop,
// the weak phase, the output matrix and the derived distances.
#include "minissa_test_fixture.h"

#include "core/matrix/matrix_files.h"
#include "core/session_settings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <numeric>

namespace kalv::scaling {
namespace {

// M9: nine points, dissimilarities as a lower triangle by rows, three tied pairs.
const std::vector<double> kM9Values = {2.87, 3.84, 2.91, 3.04, 4.96, 3.23, 3.15, 6.16, 6.07,
                                       3.93, 3.86, 4.47, 6.16, 7.56, 5.10, 5.74, 3.03, 3.27,
                                       7.19, 9.98, 6.94, 4.80, 5.91, 7.68, 6.73, 3.54, 2.91,
                                       10.21, 3.54, 2.40, 6.23, 7.45, 6.70, 2.28, 5.19, 5.50};

// The values run through kM9Values with a single counter: row i takes i - 1 of them, 36 in all for
// nine points. V1 has none, so its row sits ready in the header lines, and every row closes with
// the zero of the diagonal.
std::vector<std::string> m9_file() {
    std::vector<std::string> lines = {"MATRIX,9", "TITLE,M9", "NAMES,V1,V2,V3,V4,V5,V6,V7,V8,V9", "V1,0"};
    std::size_t k = 0;
    for (int i = 2; i <= 9; ++i) {
        std::string line = "V" + std::to_string(i);
        for (int j = 1; j < i; ++j) {
            char value[16];
            // Two decimals reproduce the table as it is written, so the command reads the same
            // numbers that identities_of later sorts by, ties included.
            std::snprintf(value, sizeof value, ",%.2f", kM9Values[k++]);
            line += value;
        }
        lines.push_back(line + ",0");
    }
    return lines;
}

// D6: the distances of the first two columns of K6.
double planar_distance(std::size_t i, std::size_t j) { return std::hypot(kK6[i][0] - kK6[j][0], kK6[i][1] - kK6[j][1]); }

// Unlike m9_file, the loop starts at the first point, whose row comes out as its name and the
// diagonal zero alone.
std::vector<std::string> d6_file() {
    std::vector<std::string> lines = {"MATRIX,2", "TITLE,D6", "NAMES,V1 A,V2 B,V3 C,V4 D,V5 E,V6 F"};
    const std::string names = "ABCDEF";
    for (std::size_t i = 0; i < kK6.size(); ++i) {
        std::string line = "V" + std::to_string(i + 1) + " " + names[i];
        for (std::size_t j = 0; j < i; ++j) {
            char value[32];
            // Ten decimals keep the rounding far below the tolerances of the perfect fit; with
            // two, the planar configuration would no longer reproduce the distances closely.
            std::snprintf(value, sizeof value, ",%.10f", planar_distance(i, j));
            line += value;
        }
        lines.push_back(line + ",0");
    }
    return lines;
}

// A detached copy of a matrix, so a test can go on working with it after later runs replace the
// matrix of that number.
struct Stored {
    int rows = 0;
    int columns = 0;
    std::vector<double> values;  // by columns
    std::vector<std::string> column_names;
    std::string title;
    // Zero-based point i and dimension d. With nine rows, at(2, 1) is values[11], the third point
    // on the second dimension.
    double at(int i, int d) const { return values[static_cast<std::size_t>(d * rows + i)]; }
};

// Goes by matrix number through the ordinary matrix reader, so the tests see what a following
// command would get rather than MINISSA's working arrays.
Stored stored_matrix(int number) {
    core::MatrixContents matrix;
    core::read_matrix_file("MATIN", number, "N1", matrix, false);
    return {matrix.row_count, matrix.column_count, matrix.values, matrix.column_names, matrix.title};
}

// The fit of a configuration to M9 worked out from first principles: data
// ascending with ties ordered by distance, rank images (the k-th smallest
// distance to data position k) and pooled adjacent violators.
struct Identities {
    // With m = sum d d* / sum d^2, a(2 - a) equals 1 - m^2, so this and weak_alienation agree
    // algebraically: m = 0.98 gives 0.02 * 1.98 = 0.0396 and 1 - 0.9604 = 0.0396. They are kept
    // apart because the two phases are checked against their own formula.
    double alienation;       // sqrt(a(2 - a)), a = 1 - sum d d* / sum d^2
    double stress;           // sqrt(sum (d - dhat)^2 / sum d^2)
    double weak_alienation;  // sqrt(1 - (sum d d*)^2 / (sum d^2)^2)
};

// Holds for M9 alone: the configuration must have nine rows, since distance k is paired with
// kM9Values[k]. Both measures are ratios of squared distances, so the rescaling and rotation of
// the stored configuration do not change them.
Identities identities_of(const Stored& x) {
    std::vector<double> d;
    // Pairs come in the order (2,1), (3,1), (3,2), ..., the row order of kM9Values; another
    // nesting would match distances to the wrong data.
    for (int i = 1; i < x.rows; ++i)
        for (int j = 0; j < i; ++j) {
            double sum = 0.0;
            for (int k = 0; k < x.columns; ++k) sum += (x.at(i, k) - x.at(j, k)) * (x.at(i, k) - x.at(j, k));
            d.push_back(std::sqrt(sum));
        }
    std::vector<std::size_t> order(d.size());
    std::iota(order.begin(), order.end(), 0);
    // The value 6.16 stands at positions 7 and 12 of the table. Putting the shorter of the two
    // distances first means a tie can't produce a violation by itself, so tied data may have
    // unequal distances at no cost to the fit.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return kM9Values[a] != kM9Values[b] ? kM9Values[a] < kM9Values[b] : d[a] < d[b];
    });
    std::vector<double> sorted = d;
    // Sorting the distances without regard to the data gives the rank images. In a perfectly
    // monotone configuration both orders list the same distances, the images equal the distances
    // and a is 0.
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<double, int>> pools;  // (sum, count)
    // Distances 1, 3, 2 in data order show the steps: 2 is below 3, so they merge to the pool (5,
    // 2) with mean 2.5, which is above 1 and stays. The fitted values are 1, 2.5, 2.5 and the
    // squared residuals add up to 0.5.
    for (std::size_t k : order) {
        pools.emplace_back(d[k], 1);
        // A merge can pull the mean of the joined pool below the one before it, hence a loop and
        // not a single test. Equal means are merged as well, which leaves the fitted values as
        // they are.
        while (pools.size() > 1 && pools.back().first / pools.back().second <=
                                       pools[pools.size() - 2].first / pools[pools.size() - 2].second) {
            pools[pools.size() - 2].first += pools.back().first;
            pools[pools.size() - 2].second += pools.back().second;
            pools.pop_back();
        }
    }
    double squares = 0.0;
    double images = 0.0;
    double residuals = 0.0;
    std::size_t position = 0;
    // The pools cover consecutive stretches of the data order, so one running position recovers
    // the distance, its rank image and its pool mean together.
    for (const auto& [sum, count] : pools)
        for (int c = 0; c < count; ++c, ++position) {
            const double value = d[order[position]];
            squares += value * value;
            images += value * sorted[position];
            residuals += (value - sum / count) * (value - sum / count);
        }
    const double a = 1.0 - images / squares;
    return {std::sqrt(a * (2.0 - a)), std::sqrt(residuals / squares), std::sqrt(1.0 - images * images / (squares * squares))};
}

// Every test here starts with M9 already read in, so its runs can name M=9 even after MATIN has
// been assigned to another file.
class MinissaReportTest : public MinissaTest {
protected:
    // The base SetUp goes first because it resets the parser and the options. The one-dimensional
    // run is there to bring in the matrix; a fatal failure at this point keeps the test body from
    // running.
    void SetUp() override {
        MinissaTest::SetUp();
        matrix_file(m9_file(), "m9.mat");
        run({"Job", "M=9 DISS MIND=1 MAXD=1"});
        ASSERT_FALSE(aborted());
    }

    // The number after `prefix` on the first line starting with it, after `from`.
    double value_after(const std::string& prefix, std::size_t from = 0) const {
        // Without a starting point, the output of the run in SetUp would be found first. std::stod
        // stops at the first character that is not part of the number, so a trailing " in 12
        // iterations" does no harm.
        for (const std::string& line : printed_since(from))
            if (line.starts_with(prefix)) return std::stod(line.substr(prefix.size()));
        // The failure is not fatal and a value must still be returned; -1 lies outside the range
        // of both fit measures, so the caller's comparison fails too.
        ADD_FAILURE() << "no line " << prefix;
        return -1.0;
    }

    static void expect_principal_axes(const Stored& x) {
        // Uncorrelated columns, the first of the largest variance, the widest from -1 to 1.
        std::vector<double> mean(static_cast<std::size_t>(x.columns), 0.0);
        for (int k = 0; k < x.columns; ++k) {
            for (int i = 0; i < x.rows; ++i) mean[k] += x.at(i, k) / x.rows;
        }
        // Sums of products about the means, not divided by the number of points: the divisor would
        // cancel in the correlation and does not affect which column varies most.
        const auto cross = [&](int h, int k) {
            double sum = 0.0;
            for (int i = 0; i < x.rows; ++i) sum += (x.at(i, h) - mean[h]) * (x.at(i, k) - mean[k]);
            return sum;
        };
        double widest = 0.0;
        int widest_column = 0;
        for (int h = 0; h < x.columns; ++h) {
            EXPECT_GE(cross(0, 0), cross(h, h) - 1e-12);
            // This is the correlation of two columns. A column without spread would make it NaN,
            // which fails the comparison instead of slipping through.
            for (int k = h + 1; k < x.columns; ++k) EXPECT_LT(std::fabs(cross(h, k) / std::sqrt(cross(h, h) * cross(k, k))), 1e-8);
            double low = x.at(0, h);
            double high = x.at(0, h);
            for (int i = 0; i < x.rows; ++i) {
                low = std::min(low, x.at(i, h));
                high = std::max(high, x.at(i, h));
            }
            // The range decides here, not the variance, so the widest column need not be the
            // first. One common factor is applied to the columns, and the other columns may
            // therefore fall short of the full interval.
            if (high - low > widest) {
                widest = high - low;
                widest_column = h;
            }
        }
        // Both ends are checked on the same column: a correct width alone would also accept a
        // configuration that was scaled but not centred on the middle of its range.
        double low = 1.0;
        double high = -1.0;
        for (int i = 0; i < x.rows; ++i) {
            low = std::min(low, x.at(i, widest_column));
            high = std::max(high, x.at(i, widest_column));
        }
        EXPECT_DOUBLE_EQ(low, -1.0);
        EXPECT_DOUBLE_EQ(high, 1.0);
    }
};

// The small addition leaves room for the binary representation of a value that was rounded right
// at the half.
constexpr double kPrinted = 0.000005 + 1e-9;  // half a unit of the fifth decimal

TEST_F(MinissaReportTest, PerfectFitEndsTheRunAtItsDimensionality) {
    // D6 is brought in by a run of its own because MATIN is then assigned to K6; the second run
    // takes M=2 from the session and CM=1 from the file.
    matrix_file(d6_file(), "d6.mat");
    run({"Job", "M=2 DISS MIND=2 MAXD=2 OUTM=0"});
    ASSERT_FALSE(aborted());
    matrix_file(k6_file(), "k6.mat");
    // Marked after the loading run, which prints the heading for two dimensions as well and would
    // raise the count to 2.
    const std::size_t from = mark();
    run({"Job", "CM=1 M=2 DISS MIND=2 MAXD=3"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = printed_since(from);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         " GUTTMAN-LINGOES SMALLEST SPACE COORDINATES FOR M = 2 (semi-strong monotonicity)"),
              1);
    EXPECT_TRUE(printed_since_has(from, " Guttman-Lingoes coefficient of alienation = 0.00000 in 1 iterations"));
    EXPECT_TRUE(printed_since_has(from, " Kruskal's stress: 0.00000"));
    // MAXD=3 allows another dimensionality, so the missing heading shows that the perfect fit
    // ended the loop.
    EXPECT_FALSE(printed_since_has(from, " GUTTMAN-LINGOES SMALLEST SPACE COORDINATES FOR M = 3 (semi-strong monotonicity)"));
    // The stored distances are proportional to D6.
    const Stored x = stored_matrix(999);
    ASSERT_EQ(x.rows, 6);
    ASSERT_EQ(x.columns, 2);
    // Rescaling leaves the unit of length free and rotation leaves distances alone, so one pair
    // fixes the ratio and the others are held to it.
    const double ratio = std::hypot(x.at(1, 0) - x.at(0, 0), x.at(1, 1) - x.at(0, 1)) / planar_distance(1, 0);
    for (int i = 1; i < 6; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_NEAR(std::hypot(x.at(i, 0) - x.at(j, 0), x.at(i, 1) - x.at(j, 1)) /
                            planar_distance(static_cast<std::size_t>(i), static_cast<std::size_t>(j)),
                        ratio, 1e-6);
}

TEST_F(MinissaReportTest, SemiStrongFitMatchesItsIdentities) {
    const std::size_t from = mark();
    run({"Job", "M=9 DISS MIND=2 MAXD=2 OUTM=5"});
    ASSERT_FALSE(aborted());
    const Stored x = stored_matrix(5);
    ASSERT_EQ(x.columns, 2);
    // Comparing eleven characters ignores whatever follows the name in its field.
    EXPECT_EQ(x.column_names[0].substr(0, 11), "DIMENSION 1");
    const Identities fit = identities_of(x);
    EXPECT_NEAR(value_after(" Guttman-Lingoes coefficient of alienation = ", from), fit.alienation, kPrinted);
    EXPECT_NEAR(value_after(" Kruskal's stress: ", from), fit.stress, kPrinted);
    expect_principal_axes(x);
}

TEST_F(MinissaReportTest, WeakPhaseFollowsEachSemiStrongSolution) {
    const std::size_t from = mark();
    run({"Job", "M=9 DISS KMIN MIND=2 MAXD=2 OUTM=6"});
    ASSERT_FALSE(aborted());
    const std::string semi = " GUTTMAN-LINGOES SMALLEST SPACE COORDINATES FOR M = 2 (semi-strong monotonicity)";
    // The heading stops at its 80th character, in the middle of a word. std::find compares whole
    // lines, so the printed line has to end there too.
    const std::string weak = " KRUSKAL-GUTTMAN-LINGOES-ROSKAM SMALLEST SPACE COORDINATES FOR M =  2 (weak mono";
    EXPECT_TRUE(printed_in_order({semi, " PLOT LABEL  VARIABLE    NAME"}, from));
    const std::vector<std::string> lines = printed_since(from);
    const auto semi_at = std::find(lines.begin(), lines.end(), semi);
    const auto weak_at = std::find(lines.begin(), lines.end(), weak);
    const auto plot_at = std::find(lines.begin(), lines.end(), " PLOT LABEL  VARIABLE    NAME");
    ASSERT_LT(semi_at, weak_at);
    EXPECT_LT(weak_at, plot_at);  // plots only after the weak solution
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " PLOT LABEL  VARIABLE    NAME"), 1);
    // Each solution shows its own measure first.
    const auto first_fit = std::find_if(semi_at, lines.end(), [](const std::string& line) {
        return line.starts_with(" Guttman") || line.starts_with(" Kruskal");
    });
    EXPECT_TRUE(first_fit->starts_with(" Guttman-Lingoes coefficient of alienation = ")) << *first_fit;
    const auto weak_fit = std::find_if(weak_at, lines.end(), [](const std::string& line) {
        return line.starts_with(" Guttman") || line.starts_with(" Kruskal");
    });
    ASSERT_TRUE(weak_fit->starts_with(" Kruskal's stress = ")) << *weak_fit;
    // The iteration count follows the measure that the phase minimised, here the stress.
    EXPECT_NE(weak_fit->find(" in "), std::string::npos);
    const Identities fit = identities_of(stored_matrix(6));
    // Turns a place in `lines` into a place in the whole listing. Searching from `from` would find
    // the alienation of the semi-strong solution first.
    const std::size_t weak_from = from + static_cast<std::size_t>(weak_at - lines.begin());
    EXPECT_NEAR(value_after(" Kruskal's stress = ", weak_from), fit.stress, kPrinted);
    EXPECT_NEAR(value_after(" Guttman-Lingoes coefficient of alienation = ", weak_from), fit.weak_alienation, kPrinted);
}

TEST_F(MinissaReportTest, OneToThreeDimensions) {
    const std::size_t from = mark();
    run({"Job", "M=9 DISS MIND=1 MAXD=3 PRINT=DIST"});
    ASSERT_FALSE(aborted());
    const std::string heading = " GUTTMAN-LINGOES SMALLEST SPACE COORDINATES FOR M = ";
    EXPECT_TRUE(printed_in_order({heading + "1 (semi-strong monotonicity)", heading + "2 (semi-strong monotonicity)",
                                  heading + "3 (semi-strong monotonicity)"},
                                 from));
    // No plot or derived distances in one dimension: one of each for 2 and 3.
    const std::vector<std::string> lines = printed_since(from);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " PLOT LABEL  VARIABLE    NAME"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " DERIVED COEFFICIENTS"), 2);
    const auto third = std::find(lines.begin(), lines.end(), heading + "3 (semi-strong monotonicity)");
    // Matrix 999 is used when OUTM is not given, and after the loop it holds the last
    // dimensionality.
    const Stored x = stored_matrix(999);
    ASSERT_EQ(x.columns, 3);
    const Identities fit = identities_of(x);
    const std::size_t third_from = from + static_cast<std::size_t>(third - lines.begin());
    EXPECT_NEAR(value_after(" Guttman-Lingoes coefficient of alienation = ", third_from), fit.alienation, kPrinted);
    EXPECT_NEAR(value_after(" Kruskal's stress: ", third_from), fit.stress, kPrinted);
    expect_principal_axes(x);
    // The derived distances are those of the printed coordinates: (P9, P1) last.
    const std::vector<std::string> derived = lines_after(" DERIVED COEFFICIENTS", 12, third_from);
    const auto row = std::find_if(derived.begin(), derived.end(), [](const std::string& line) { return line.starts_with("   V9 "); });
    ASSERT_NE(row, derived.end());
    const double d91 = std::sqrt(std::pow(x.at(8, 0) - x.at(0, 0), 2) + std::pow(x.at(8, 1) - x.at(0, 1), 2) +
                                 std::pow(x.at(8, 2) - x.at(0, 2), 2));
    // Six characters skip the row label "   V9 ", and the number that follows is the distance to
    // V1. It is printed to three decimals, hence the wider tolerance.
    EXPECT_NEAR(std::stod(row->substr(6)), d91, 0.0005 + 1e-9) << *row;
}

// With OUTM=0 only a solution that reaches the iteration cap is stored, as
// matrix 999, each time: the text file only the first time.
TEST_F(MinissaReportTest, CappedSolutionsAreStoredWithoutAnOutputMatrix) {
    // A marker in 999 that a converging run leaves alone.
    core::MatrixContents marker;
    marker.row_count = 1;
    marker.column_count = 1;
    marker.row_numbers = {1};
    marker.column_numbers = {1};
    marker.row_names = {"MARK"};
    marker.column_names = {"MARK"};
    marker.values = {42.0};
    // Replaces what the run in SetUp left in 999, so a later change can come only from the runs of
    // this test.
    core::write_matrix("MATOUT", 999, "000", marker);
    matrix_file(d6_file(), "d6.mat");
    run({"Job", "M=2 DISS MIND=2 MAXD=2 OUTM=0"});
    ASSERT_FALSE(aborted());
    EXPECT_EQ(stored_matrix(999).values, std::vector<double>{42.0});

    ASSERT_EQ(core::assign_file("MATOUT", path("capped.mat")), core::AssignStatus::Done);
    const std::size_t from = mark();
    run({"Job", "M=9 DISS MIND=1 MAXD=3 OUTM=0 WRITE"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = printed_since(from);
    // Two of the three solutions reach the cap. The names in the file end after the second
    // dimension and matrix 999 has three columns, so they are those in two and three dimensions.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " *****MORE ITERATIONS MAY BE NEEDED IN CURRENT DIMENSIONALITY."), 2);
    EXPECT_EQ(stored_matrix(999).columns, 3);
    const std::string file = contents("capped.mat");
    EXPECT_NE(file.find("MATRIX,999"), std::string::npos);
    // The line end right after the second name rules out a third column: the file was not written
    // again by the later solution.
    EXPECT_NE(file.find("NAMES,V1 DIMENSION 1,V2 DIMENSION 2\r\n"), std::string::npos) << file;
}

TEST_F(MinissaReportTest, WriteOverSeveralDimensionalitiesKeepsTheLast) {
    // Even with overwriting switched off, the three-dimensional solution must take the place of
    // the two-dimensional one written earlier in the same run.
    core::session_settings().OverwriteFiles = false;
    ASSERT_EQ(core::assign_file("MATOUT", path("out.mat")), core::AssignStatus::Done);
    run({"Job", "M=9 DISS WRITE MIND=2 MAXD=3 TITLE='Nine points'"});
    ASSERT_FALSE(aborted());
    const std::string file = contents("out.mat");
    EXPECT_NE(file.find("MATRIX,999\r\n"), std::string::npos);
    EXPECT_NE(file.find("TITLE,Nine points"), std::string::npos);
    EXPECT_NE(file.find("NAMES,V1 DIMENSION 1,V2 DIMENSION 2,V3 DIMENSION 3\r\n"), std::string::npos) << file;
}

// Routine level: a configuration set by hand, city-block (no rotation) and
// all points equal.
TEST_F(MinissaReportTest, RescalingAndCentralityWithoutRotation) {
    struct Case {
        std::string statement;
        // By columns, as in Stored. The first case has x = 1, -1, 3, 0, -1 and y = 2, 0, 1, 0, 1;
        // both ranges have their middle at 1, so V1 becomes ((1 - 1) * 0.5, (2 - 1) * 0.5) = (0,
        // 0.5). Its centrality is still measured from the origin before centring, which gives
        // 1.118.
        std::vector<double> coordinates;  // five points, two columns
        std::vector<double> printed;      // rescaled
        std::string first_row;
    };
    const Case cases[] = {
        // Ranges 4 and 2: factor 0.5; centrality of (1, 2) = 0.5 * sqrt(5).
        {"M=9 DISS CITY OUTM=11 VARS=V1-V5",
         {1, -1, 3, 0, -1, 2, 0, 1, 0, 1},
         {0.0, -1.0, 1.0, -0.5, -1.0, 0.5, -0.5, 0.0, -0.5, 0.0},
         "   V1      0.000      0.500      1.118"},
        // All points equal: factor 1, no division by zero.
        {"M=9 DISS OUTM=12 VARS=V1-V5", std::vector<double>(10, 0.25), std::vector<double>(10, 0.0),
         "   V1      0.000      0.000      0.354"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        MinissaWork work;
        // Stops short of the iterations, so the configuration and the state below are filled in by
        // hand before the report routine is called.
        prepare({"Job", c.statement}, work);
        ASSERT_FALSE(aborted());
        MinissaState& state = minissa_state();
        state.current_dims = 2;
        for (int d = 0; d < 2; ++d)
            for (int i = 0; i < 5; ++i) work.configuration[minissa_at(i, d, state.stride)] = c.coordinates[static_cast<std::size_t>(d * 5 + i)];
        state.best_o = 1.0;
        const std::size_t from = mark();
        report_minissa_solution(work);
        ASSERT_FALSE(aborted());
        const Stored x = stored_matrix(minissa_options().output_matrix);
        for (std::size_t k = 0; k < c.printed.size(); ++k) EXPECT_NEAR(x.values[k], c.printed[k], 1e-12) << k;
        EXPECT_TRUE(printed_since_has(from, c.first_row));
        // Asterisks also open the warning about more iterations, so this excludes that line along
        // with any starred number.
        for (const std::string& line : printed_since(from)) EXPECT_EQ(line.find('*'), std::string::npos) << line;
    }
}

// After a solution chosen automatically (MIND=0), the dimensions whose
// eigenvalue is more than 0.3 of the first decide whether fewer are run.
TEST_F(MinissaReportTest, AutomaticDimensionalityIsCheckedAfterTheSolution) {
    struct Case {
        // Two points at plus and minus h on an axis contribute 2h^2, so the eigenvalues stand to
        // each other as the squares of the half-axes: 0.5 gives 0.25, below the limit of 0.3, and
        // 0.6 gives 0.36, above it.
        double second;  // half-axes of the configuration: 1, second, third
        double third;
        int dimensions;  // l
        // The cap grows by 25 in the cases where fewer dimensions are to be run and stays put
        // where all three are kept.
        int cap_before;
        int cap_after;
    };
    const Case cases[] = {
        {0.5, 0.4, 1, 25, 50},   // 0.25 and 0.16 of the first
        {0.8, 0.5, 2, 50, 75},   // 0.64, 0.25
        {0.8, 0.6, 3, 100, 100}, // 0.64, 0.36: all three stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dimensions);
        MinissaWork work;
        prepare({"Job", "M=9 DISS MIND=3 MAXD=3 OUTM=0 VARS=V1-V6"}, work);
        ASSERT_FALSE(aborted());
        MinissaOptions& options = minissa_options();
        MinissaState& state = minissa_state();
        // The statement asks for three dimensions outright to get a definite setup; clearing the
        // requested minimum afterwards makes the solution count as chosen automatically.
        state.asked_min_dims = 0;
        state.current_dims = 3;
        state.iteration_cap = c.cap_before;
        state.best_o = 1.0;
        const double axes[3] = {1.0, c.second, c.third};
        // Clears whatever the preparation left, since a stray coordinate would tilt the axes and
        // alter the eigenvalue ratios.
        std::fill(work.configuration.begin(), work.configuration.end(), 0.0);
        for (int d = 0; d < 3; ++d) {
            // Points 2d and 2d + 1 form the pair for dimension d, which is why six points are
            // selected. The columns have mean zero and no correlation, so the axes are already
            // principal.
            work.configuration[minissa_at(2 * d, d, state.stride)] = axes[d];
            work.configuration[minissa_at(2 * d + 1, d, state.stride)] = -axes[d];
        }
        const std::size_t from = mark();
        const MinissaNext next = report_minissa_solution(work);
        EXPECT_EQ(options.max_dims, c.dimensions);
        EXPECT_EQ(state.iteration_cap, c.cap_after);
        EXPECT_FALSE(next.again);
        if (c.dimensions < 3) {
            // The loop runs dimensionality l next: nothing more of this one.
            EXPECT_TRUE(next.next);
            // One less than the wanted dimensionality, because the loop moves on by one before it
            // runs again: for l = 2 it is left at 1.
            EXPECT_EQ(state.current_dims, c.dimensions - 1);
            EXPECT_FALSE(printed_since_has(from, " PLOT LABEL  VARIABLE    NAME"));
        } else {
            EXPECT_FALSE(next.next);
            EXPECT_TRUE(printed_since_has(from, " PLOT LABEL  VARIABLE    NAME"));
        }
    }
}

TEST_F(MinissaReportTest, LocalMonotonicityShowsItsCoefficient) {
    const std::size_t from = mark();
    run({"Job", "M=9 DISS MONO=LOC MIND=2 MAXD=2 OUTM=0"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> lines = printed_since(from);
    const auto phi = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with(" G-L'S Phi for local monotonicity: 0.");
    });
    ASSERT_NE(phi, lines.end());
    // Eight characters are a blank and a number such as 0.12345, which fixes the printing at five
    // decimals.
    EXPECT_EQ(phi->size(), std::string(" G-L'S Phi for local monotonicity:").size() + 8);
    // The label has 34 characters and a blank follows, so the number begins at position 35.
    EXPECT_LT(std::stod(phi->substr(35)), 1.0);
}

}  // namespace
}  // namespace kalv::scaling
