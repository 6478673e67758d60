// Objects from measurements: the missing-value checks, standardisation and
// the dissimilarities, on fixture S (numbers from R's daisy(), SOURCE.md of
// tests/e2e/cluster_input) and at routine level.
#include "cluster_test_fixture.h"

#include "core/matrix/numerics.h"
#include "platform/os/workers.h"
#include "scaling/cluster/objects.h"

#include <cmath>
#include <set>

namespace kalv::scaling {
namespace {

// Checks how CLUSTER turns measurements into objects, through whole runs on fixture S and through
// direct calls of the routines that standardise, compute dissimilarities and find the largest one.
// A run goes through the fixture's listing method, which writes the matrix with any replaced
// lines, runs the statement and remembers where its output began. The row and heading lookups that
// follow depend on that remembered position. The direct calls use columns of measurements, one
// variable after another, and a packed triangle of results, and some repeat the work on several
// thread counts.
class ClusterObjectsTest : public ClusterTest {
protected:
    // Fixture S with these replacements of whole lines (index in the file).
    std::vector<std::string> listing(const std::string& statement,
                                     const std::vector<std::pair<std::size_t, std::string>>& changes = {}) {
        std::vector<std::string> file = kFiveObjectsFile;
        std::string number = "2";
        if (!changes.empty()) {
            // A changed copy gets its own matrix number, 60 for the first in a test, then 61, so
            // it is not mistaken for matrix 2.
            number = std::to_string(60 + serial_++);
            file[0] = "MATRIX," + number;
        }
        // Index 0 is the MATRIX line and objects O1 to O5 are at 3 to 7, so index 5 replaces O3.
        for (const auto& [at, line] : changes) file[at] = line;
        core::close_statement_unit(core::kMainRunfileUnit);
        core::run_status() = core::RunStatus{};
        matrix_file(file);
        const std::size_t from = mark();
        run({"Fixture S", "MATRIX=" + number + " TYPE=PAM " + statement});
        // Kept for row() and lines_after(), which the tests call once this method has returned.
        from_ = from;
        return printed_since(from);
    }
    bool has(const std::vector<std::string>& lines, const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::size_t from_ = 0;
    int serial_ = 0;
};

// The largest element, found on the threads for a long matrix, is the one
// a scan from the first element keeps: a NaN first stays, later NaNs are
// passed over.
TEST(MaxDissimilarityTest, AScanFromTheFirstElementOnAnyNumberOfThreads) {
    // The destructor resets the count however the test is left, so the 8 threads of the last round
    // do not stay set for later tests.
    struct ThreadsBack {
        ~ThreadsBack() { platform::set_worker_count(0); }
    } threads_back;
    const double nan = std::nan("");
    std::vector<double> packed(400000);
    // These values stay at or below 99999 / 7, about 14285.6, so the 20000.5 planted next is the
    // only maximum.
    for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<double>((i * 7919) % 100000) / 7.0;
    packed[123456] = 20000.5;
    std::vector<double> nan_later = packed;
    // The NaNs lie on both sides of the maximum. Cut into eight equal parts of 50000, the array
    // would have index 300000 at the start of the seventh, where a scan that keeps its first
    // element would hold on to the NaN.
    nan_later[300000] = nan;
    nan_later[5] = nan;
    std::vector<double> nan_first = packed;
    nan_first[0] = nan;
    // With every element below zero, a scan that started from 0 instead of the first element would
    // return 0. The largest is the very last element, so a dropped tail would show as well.
    std::vector<double> negative(packed.size(), -3.0);
    negative[399999] = -1.0;
    for (const int threads : {1, 2, 7, 8}) {
        SCOPED_TRACE(threads);
        platform::set_worker_count(threads);
        EXPECT_EQ(max_dissimilarity(packed), 20000.5);
        EXPECT_EQ(max_dissimilarity(nan_later), 20000.5);
        EXPECT_TRUE(std::isnan(max_dissimilarity(nan_first)));
        EXPECT_EQ(max_dissimilarity(negative), -1.0);
        // An empty triangle has no first element to start from and gives 0.
        EXPECT_EQ(max_dissimilarity(std::vector<double>{}), 0.0);
    }
}

TEST_F(ClusterObjectsTest, MissingValuesAreCountedAndSkipped) {
    const std::vector<std::string> lines = listing("VARS=V1-V3");
    EXPECT_TRUE(has(lines, " ***** 2 missing values for variable C"));
    EXPECT_TRUE(has(lines, " Number of missing values found: 2"));
    // Printed by the clustering itself, so missing values alone do not stop a run.
    EXPECT_TRUE(has(lines, " Number of representative objects: 2"));
}

TEST_F(ClusterObjectsTest, DissimilaritiesAgreeWithDaisy) {
    struct Case {
        std::string statement;
        std::vector<std::string> o4, o5;  // rows of the printed matrix
    };
    // The rows hold the distances to the earlier objects and then the diagonal. O2 and O5 differ
    // by 1 in A and 6 in B, so city block gives (1 + 6) * 3 / 2 = 10.50. Standardised, the
    // differences are 1 / 1.68 and 6 / 2.64, and the root of 1.5 times their sum of squares is
    // 2.88.
    const Case cases[] = {
        // d(O2,O5) from A and B only, scaled by 3/2: sqrt(37 * 3 / 2) = 7.45.
        {"PRINT=DISS", {"6.40", "5.05", "6.58", "0.00"}, {"10.46", "7.45", "4.42", "9.33", "0.00"}},
        {"DIST=CITY PRINT=DISS", {"9.00", "7.50", "10.50", "0.00"}, {"16.50", "10.50", "7.50", "15.00", "0.00"}},
        {"STAND PRINT=DISS", {"4.42", "2.95", "3.86", "0.00"}, {"4.31", "2.88", "2.02", "3.92", "0.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Called for its run and for the start position it stores; the returned lines are not
        // needed.
        listing(c.statement);
        EXPECT_EQ(row(" O4", from_), c.o4);
        EXPECT_EQ(row(" O5", from_), c.o5);
    }
}

TEST_F(ClusterObjectsTest, StandardizationIsPrinted) {
    const std::vector<std::string> lines = listing("STAND PRINT=STAN");
    // The averages leave missing values out: C has 3.5, 4.0 and 5.5, so 13 / 3 = 4.333, and the
    // mean of the absolute deviations is 0.778.
    EXPECT_EQ(lines_after(" VARIABLE       AVERAGE   MEAN DEVIATION", 3, from_),
              (std::vector<std::string>{" A                 4.400         1.680",
                                        " B                13.200         2.640",
                                        " C                 4.333         0.778"}));
    ASSERT_TRUE(has(lines, " STANDARDIZED MEASUREMENTS"));
    // For A, (2.0 - 4.4) / 1.68 = -1.43. In the row checked after this one, the code 99.999 shows
    // as 100.00 because two decimals are printed.
    EXPECT_EQ(row(" O1", from_), (std::vector<std::string>{"-1.43", "-1.21", "-1.07"}));
    // The missing code stays.
    EXPECT_EQ(row(" O2", from_), (std::vector<std::string>{"-0.24", "-0.45", "100.00"}));
}

TEST_F(ClusterObjectsTest, HopelessMeasurementsStopBeforeClustering) {
    struct Case {
        std::string statement;
        std::vector<std::pair<std::size_t, std::string>> changes;
        std::vector<std::string> expected;  // in this order, other lines between them
    };
    // Fixture S already lacks C for O2 and O5, which the totals include. Blanking C for the other
    // three makes 5; blanking all of O2 adds A and B and makes 4. In the last case O2 keeps only A
    // and O5 only B, so each object has a value but the pair shares none.
    const Case cases[] = {
        {"",
         {{3, "V1 O1,2.0,10,99.999"}, {5, "V3 O3,3.0,15,99.999"}, {6, "V4 O4,8.0,11,99.999"}},
         {" ***** 5 missing values for variable C", " It has too many missing values and must be removed",
          " Number of missing values found: 5"}},
        {"",
         {{4, "V2 O2,99.999,99.999,99.999"}},
         {" ***** Object has only missing values and must be removedO2",
          " ***** 1 missing values for variable A", " Number of missing values found: 4"}},
        {"STAND",
         {{5, "V3 O3,3.0,12,4.0"}, {6, "V4 O4,8.0,12,5.5"}, {3, "V1 O1,2.0,12,3.5"}, {7, "V5 O5,5.0,12,99.999"}},
         {" B                12.000         0.000", " ***** Zero mean deviation for variable B"}},
        {"",
         {{4, "V2 O2,4.0,99.999,99.999"}, {7, "V5 O5,99.999,18,99.999"}},
         {" Number of missing values found: 4", " Objects O2 and O5 have no common measuremennts"}},
    };
    for (const Case& c : cases) {
        // Three of the statements are empty, so the first replaced line is what tells the cases
        // apart.
        SCOPED_TRACE(c.changes.front().second);
        const std::vector<std::string> lines =
            listing(c.statement + (c.statement == "STAND" ? " PRINT=STAN" : ""), c.changes);
        EXPECT_TRUE(aborted());
        auto at = lines.begin();
        for (const std::string& line : c.expected) {
            // Each search starts at the previous match, which enforces the order. After a miss it
            // starts at the end, so the remaining lines are reported as missing too.
            at = std::find(at, lines.end(), line);
            EXPECT_NE(at, lines.end()) << line;
        }
        EXPECT_FALSE(has(lines, " Number of representative objects: 2"));
    }
}

TEST_F(ClusterObjectsTest, StandardizedValuesAreClamped) {
    // 99 zeros and one 1: average 0.01, mean deviation 0.0198.
    std::vector<double> column(100, 0.0);
    column[42] = 1.0;
    const std::vector<std::string> objects(100, "O");
    const std::vector<std::string> variables = {"A"};
    // The column is standardised in place, so the original values are gone after the call.
    standardize_measurements(column, 100, 1, objects, variables);
    EXPECT_FALSE(aborted());
    // The mean deviation is (99 * 0.01 + 0.99) / 100 = 0.0198, and 0.99 / 0.0198 = 50 is cut to
    // 49. The clamp changes the value without aborting the run.
    EXPECT_DOUBLE_EQ(column[42], 49.0);  // 50 mean deviations
    EXPECT_NEAR(column[0], -0.01 / 0.0198, 1e-12);
    EXPECT_NEAR(column[0], -0.505, 0.0001);
}

TEST_F(ClusterObjectsTest, StandardizedValuesDoNotMoveWithAConstant) {
    // 100000 objects whose values share their first nine digits: an average
    // from their plain sum is off by about 1E-3, one about the first value
    // keeps the digits of the data.
    constexpr std::size_t n = 100000;
    std::vector<double> plain(n);
    // Only seven different values occur, 0 to 0.6, so comparing the first seven objects covers
    // them all.
    for (std::size_t i = 0; i < n; ++i) plain[i] = 0.1 * static_cast<double>(i % 7);
    std::vector<double> shifted(plain);
    for (double& x : shifted) x += 1e8;
    const std::vector<std::string> objects(n, "O");
    const std::vector<std::string> variables = {"A"};
    standardize_measurements(plain, n, 1, objects, variables);
    standardize_measurements(shifted, n, 1, objects, variables);
    ASSERT_FALSE(aborted());
    // Near 1E8 doubles are about 1.5E-8 apart, and the mean deviation is about 0.17, so rounding
    // of the shifted data stays well below the tolerance. An average off by 1E-3 would move the
    // results by about 0.006.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(shifted[i], plain[i], 1e-6) << i;
}

TEST_F(ClusterObjectsTest, DistancesOfTheTenObjects) {
    std::vector<double> x(20);
    for (std::size_t i = 0; i < 10; ++i) {
        x[i] = kTenObjects[i].first;
        // The second variable follows all ten values of the first.
        x[10 + i] = kTenObjects[i].second;
    }
    const std::vector<std::string> labels(10, "P");
    // Ten objects need 10 * 11 / 2 = 55 elements with the diagonal. The fill of -1 cannot be a
    // distance, so an element left unwritten would show.
    std::vector<double> d(55, -1.0);
    compute_object_dissimilarities(x, 10, 2, d, labels);
    ASSERT_FALSE(aborted());
    std::set<double> distinct;
    for (int i = 1; i <= 10; ++i) {
        // Packed positions count from 1, hence the 1 taken off for the vector.
        EXPECT_EQ(d[static_cast<std::size_t>(core::get_packed_index(i, i) - 1)], 0.0);
        for (int j = i + 1; j <= 10; ++j) distinct.insert(d[static_cast<std::size_t>(core::get_packed_index(i, j) - 1)]);
    }
    // All 10 * 9 / 2 pairs differ, so the largest distance belongs to one pair only and its
    // position can be checked.
    EXPECT_EQ(distinct.size(), 45u);
    EXPECT_NEAR(max_dissimilarity(d), 9.222798, 1e-6);
    EXPECT_EQ(max_dissimilarity(d), d[static_cast<std::size_t>(core::get_packed_index(3, 9) - 1)]);

    // City block with one value missing: the sum over the common variable, times 2/1.
    cluster_options().distance = kCityBlock;
    // Element 10 is the second variable of object 1, which leaves that object only its first.
    x[10] = kDefaultMissingCode;
    compute_object_dissimilarities(x, 10, 2, d, labels);
    EXPECT_DOUBLE_EQ(d[static_cast<std::size_t>(core::get_packed_index(1, 2) - 1)], 2 * 0.5);
    // Objects 2 and 3 have both variables, so their sum is not scaled.
    EXPECT_NEAR(d[static_cast<std::size_t>(core::get_packed_index(2, 3) - 1)], 0.8 + 1.1, 1e-12);
}

}  // namespace
}  // namespace kalv::scaling

namespace kalv::scaling {
namespace {

// The dissimilarities of 1,000 objects, with and without missing values, on
// 1, 2 and 7 threads: the same values, each pair's the scaled sum over the
// variables both objects have, and the pairs without common measurements
// listed in the order of their first object whatever thread found them.
TEST_F(ClusterObjectsTest, DissimilaritiesAndTheirMessagesAreTheSameOnAnyNumberOfThreads) {
    constexpr int n = 1000;
    constexpr int m = 3;
    const double missing = cluster_options().missing_code;
    std::vector<double> complete(static_cast<std::size_t>(n * m));
    for (std::size_t k = 0; k < complete.size(); ++k) complete[k] = std::sin(0.37 * static_cast<double>(k)) * 10.0;
    std::vector<double> gaps = complete;
    // Objects count from 1 and variables from 0: object 7 and variable 2 give 2 * 1000 + 7 - 1 =
    // 2006.
    const auto at = [](int object, int variable) { return static_cast<std::size_t>(variable * n + object - 1); };
    // Objects 10, 500 and 900 have only the first variable, 20 and 600 only the second.
    for (const int object : {10, 500, 900}) gaps[at(object, 1)] = gaps[at(object, 2)] = missing;
    for (const int object : {20, 600}) gaps[at(object, 0)] = gaps[at(object, 2)] = missing;
    gaps[at(7, 2)] = missing;
    std::vector<std::string> labels;
    for (int i = 1; i <= n; ++i) labels.push_back("O" + std::to_string(i));
    // Three objects with only the first variable and two with only the second make 3 * 2 = 6
    // pairs. The smaller object number leads in each, and ties are ordered by the second.
    const std::vector<std::string> expected_messages = {
        " Objects O10 and O20 have no common measuremennts", " Objects O10 and O600 have no common measuremennts",
        " Objects O20 and O500 have no common measuremennts", " Objects O20 and O900 have no common measuremennts",
        " Objects O500 and O600 have no common measuremennts", " Objects O600 and O900 have no common measuremennts"};
    for (const bool city : {false, true}) {
        cluster_options().distance = city ? kCityBlock : kEuclidean;
        std::vector<double> reference;
        for (const int threads : {1, 2, 7}) {
            SCOPED_TRACE(std::to_string(threads) + (city ? " city" : " euclidean"));
            platform::set_worker_count(threads);
            std::vector<double> values(static_cast<std::size_t>(n) * (n + 1) / 2, -1.0);
            // The call with gaps aborts in every round, so the status has to be reset before the
            // complete data are expected to pass.
            core::run_status() = core::RunStatus{};
            compute_object_dissimilarities(complete, n, m, values, labels);
            EXPECT_FALSE(aborted());
            // Object 1 against object 3: every variable.
            double sum = 0.0;
            for (int j = 0; j < m; ++j) {
                const double difference = complete[at(3, j)] - complete[at(1, j)];
                sum += city ? std::fabs(difference) : difference * difference;
            }
            // The comparison is exact, so the sum above has to add the variables in the same order
            // as the routine.
            EXPECT_EQ(values[static_cast<std::size_t>(core::get_packed_index(1, 3) - 1)], city ? sum : std::sqrt(sum));
            EXPECT_EQ(values[static_cast<std::size_t>(core::get_packed_index(4, 4) - 1)], 0.0);

            std::vector<double> with_gaps(values.size(), -1.0);
            const std::size_t from = mark();
            compute_object_dissimilarities(gaps, n, m, with_gaps, labels);
            EXPECT_TRUE(aborted());
            std::vector<std::string> messages;
            for (const std::string& line : printed_since(from))
                if (line.find("no common") != std::string::npos) messages.push_back(line);
            EXPECT_EQ(messages, expected_messages);
            // Object 7 lacks the third variable: two of three, scaled by 3/2.
            sum = 0.0;
            for (int j = 0; j < 2; ++j) {
                const double difference = gaps[at(8, j)] - gaps[at(7, j)];
                sum += city ? std::fabs(difference) : difference * difference;
            }
            const double scaled = sum * (3.0 / 2.0);
            EXPECT_EQ(with_gaps[static_cast<std::size_t>(core::get_packed_index(7, 8) - 1)],
                      city ? scaled : std::sqrt(scaled));
            // Both results are joined so that one comparison covers them, including the elements
            // of pairs without a common variable.
            values.insert(values.end(), with_gaps.begin(), with_gaps.end());
            // The single-thread round comes first and sets the reference for the other counts,
            // separately for each distance.
            if (reference.empty()) reference = values;
            EXPECT_EQ(values, reference);
        }
        platform::set_worker_count(0);
    }
}

}  // namespace
}  // namespace kalv::scaling
