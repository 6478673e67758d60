// MINISSA's preparation on fixture P5: ranks, the C-matrix start and its
// eigenvalues, the automatic dimensionality, the tie rules and tie blocks,
// missing cells with the double-centred start, and an input configuration.
// Reference values: minissa_SOURCE.md (R).
#include "minissa_test_fixture.h"

#include "core/shared_text.h"
#include "platform/os/workers.h"

#include <cmath>
#include <random>

namespace kalv::scaling {
namespace {

// The upper triangle by rows: pairs (1,2), (1,3), (1,4), (1,5), (2,3) and so on to (4,5). Position
// 3, counted from 0, is therefore the pair (1,5); the pair positions in the tests below count the
// same way.
const std::vector<std::string> kP5Values = {"2.1", "4.0", "5.3", "3.0", "3.2", "4.4", "5.0", "1.9", "4.7", "3.9"};

// A call of prepare leaves its results in a MinissaWork and in the shared options and state, and
// the helpers read them back. Because the state is shared, column() is right only for the work
// prepared last.
class MinissaPreparationTest : public MinissaTest {
protected:
    // Column d (0-based) of the configuration.
    static std::vector<double> column(const MinissaWork& work, int d) {
        const MinissaState& state = minissa_state();
        std::vector<double> values;
        // Columns lie stride apart, not n: the slot after the n points is for an additional point,
        // which is left out here.
        for (int i = 0; i < state.n; ++i) values.push_back(work.configuration[static_cast<std::size_t>(d * state.stride + i)]);
        return values;
    }
    static void expect_near(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(actual[k], expected[k], tolerance) << k;
    }
    // The ranks of the pairs in use, in pair order.
    static std::vector<double> ranks(const MinissaWork& work) {
        return rank_minissa_values(work.pair_values2, work.pair_order);
    }
};

// With DISS the smallest value, 1.9, gets rank 1. Without it the data are similarities and the
// largest, 5.3, gets rank 1, so the two ranks of a pair sum to 11. In the last check the three
// 3.0s fill positions 3, 4 and 5 and all take 4.
TEST_F(MinissaPreparationTest, RanksPutTheNearestPairFirst) {
    store_p5();
    MinissaWork work;
    prepare({"Job", "M=1 DISS"}, work);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(ranks(work), (std::vector<double>{2, 6, 10, 3, 4, 7, 9, 1, 8, 5}));
    MinissaWork similarities;
    prepare({"Job", "M=1"}, similarities);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(ranks(similarities), (std::vector<double>{9, 5, 1, 8, 7, 4, 2, 10, 3, 6}));
    // Equal values share their mean rank.
    EXPECT_EQ(rank_minissa_values({3.0, 1.0, 3.0, 2.0, 3.0}, {1, 3, 0, 2, 4}),
              (std::vector<double>{4, 1, 4, 2, 4}));
}

// A first argument of 0 starts from the order 0, 1, 2, ... whatever the index holds; 1 starts from
// the order already in the index.
TEST(MinissaSortTest, RestartKeepsThePresentOrderOfEqualValues) {
    const std::vector<double> values = {2.0, 1.0, 2.0, 0.5};
    std::vector<int> index;
    sort_minissa_index(0, 4, values, false, index);
    EXPECT_EQ(index, (std::vector<int>{3, 1, 0, 2}));
    sort_minissa_index(0, 4, values, true, index);
    EXPECT_EQ(index, (std::vector<int>{0, 2, 1, 3}));
    // From an order already sorted nothing moves: the equal 2.0s stay 2, 0.
    index = {3, 1, 2, 0};
    // Starting with 0 here would give 3, 1, 0, 2 as in the first call, so this case tells the two
    // ways of starting apart.
    sort_minissa_index(1, 4, values, false, index);
    EXPECT_EQ(index, (std::vector<int>{3, 1, 2, 0}));
}

// The order the Shell sort with gaps count/2, count/4, ..., 1 gives: the
// order of equal values in a MINISSA run.
std::vector<int> shell_sorted(const std::vector<double>& values, std::vector<int> index, bool descending) {
    // Equal values do not keep their order as in a stable sort, since a wide gap can carry one
    // past another. For {2, 2, 1, 3} ascending, gap 2 swaps positions 0 and 2 and gives the index
    // 2, 1, 0, 3, which gap 1 leaves alone; a stable sort gives 2, 0, 1, 3.
    const int count = static_cast<int>(index.size());
    for (int gap = count / 2; gap > 0; gap /= 2)
        for (int i = gap; i < count; ++i)
            for (int j = i - gap; j >= 0; j -= gap) {
                const double x = values[static_cast<std::size_t>(index[static_cast<std::size_t>(j)])];
                const double y = values[static_cast<std::size_t>(index[static_cast<std::size_t>(j + gap)])];
                if (!(descending ? x < y : x > y)) break;
                std::swap(index[static_cast<std::size_t>(j)], index[static_cast<std::size_t>(j + gap)]);
            }
    return index;
}

TEST(MinissaSortTest, LongListsInTheShellSortsOrderWithOrWithoutEqualValues) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (const bool with_ties : {false, true}) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::to_string(with_ties) + std::to_string(descending));
            std::vector<double> values(5000);
            for (double& value : values) value = uniform(random);
            // Copying from k / 2 makes groups larger than pairs: 97 copies from 48 and 194 then
            // copies from 97, so positions 48, 97, 194, 388 and so on end up equal.
            if (with_ties)
                for (std::size_t k = 0; k < values.size(); k += 97) values[k] = values[k / 2];
            // A fresh sort, then one from a nearly sorted order as a later step starts.
            std::vector<int> index;
            std::vector<int> start(values.size());
            for (std::size_t k = 0; k < start.size(); ++k) start[k] = static_cast<int>(k);
            sort_minissa_index(0, 5000, values, descending, index);
            EXPECT_EQ(index, shell_sorted(values, start, descending));
            // 5000 values in [0, 1) lie about 0.0002 apart, so a shift of up to 0.001 moves a
            // value by roughly five places or fewer.
            for (std::size_t k = 0; k < values.size(); k += 10) values[k] += 0.001 * uniform(random);
            if (with_ties) values[4999] = values[index[2500]];
            const std::vector<int> before = index;
            sort_minissa_index(1, 5000, values, descending, index);
            EXPECT_EQ(index, shell_sorted(values, before, descending));
        }
    }
}

// Lists long enough to be sorted on the threads: the same order on any
// number of them, the Shell sort's where values are equal.
TEST(MinissaSortTest, TheSameOrderOnAnyNumberOfThreads) {
    // The worker count outlives the test, so the destructor sets it back to 0 however the test is
    // left, even by an exception.
    struct ThreadsBack {
        ~ThreadsBack() { platform::set_worker_count(0); }
    } threads_back;
    std::mt19937 random(13);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (const bool with_ties : {false, true}) {
        std::vector<double> values(120000);
        for (double& value : values) value = uniform(random);
        if (with_ties)
            for (std::size_t k = 0; k < values.size(); k += 1001) values[k] = values[k / 3];
        std::vector<int> start(values.size());
        for (std::size_t k = 0; k < start.size(); ++k) start[k] = static_cast<int>(k);
        // The flag for ties also picks the direction: values without ties are sorted ascending,
        // those with ties descending. The reference does not depend on the worker count, so it is
        // computed once for all of them.
        const std::vector<int> expected = shell_sorted(values, start, with_ties);
        for (const int threads : {1, 2, 7, 8}) {
            SCOPED_TRACE(std::to_string(threads) + (with_ties ? " with ties" : ""));
            platform::set_worker_count(threads);
            std::vector<int> index;
            sort_minissa_index(0, static_cast<int>(values.size()), values, with_ties, index);
            EXPECT_EQ(index, expected);
        }
    }
}

TEST_F(MinissaPreparationTest, StartFromTheCMatrixOfTheRanks) {
    store_p5();
    MinissaWork work;
    prepare({"Job", "M=1 DISS"}, work);
    ASSERT_FALSE(aborted());
    // The C matrix is left in the data matrix.
    const std::vector<double> c = {3.1, 0.8, 0.4, 0.0, 0.7, 0.8, 3.2, 0.6, 0.3, 0.1, 0.4, 0.6, 2.9,
                                   0.9, 0.2, 0.0, 0.3, 0.9, 3.3, 0.5, 0.7, 0.1, 0.2, 0.5, 3.5};
    // Off the diagonal an entry is 1 - rank / 10, for 10 pairs: pair (1,2) has rank 2 and gives
    // 0.8. The diagonal is 5 less the rest of its row, 5 - 1.9 = 3.1 in row 1, so every row sums
    // to 5.
    expect_near(work.data, c, 1e-12);
    // As the rows of C sum to 5, the constant vector is an eigenvector with the value 5. It would
    // give all points the same coordinate, so it is passed over and the list starts with the next
    // eigenvalue.
    EXPECT_NEAR(work.eigenvalues[0], 3.483476, 1e-6);
    EXPECT_NEAR(work.eigenvalues[1], 3.364909, 1e-6);
    // The squares of a column sum to its eigenvalue, here 3.483476, and the coordinates sum to
    // zero up to rounding.
    expect_near(column(work, 0), {-1.020874, -0.328129, 0.681006, 1.241397, -0.573399}, 1e-6);
    expect_near(column(work, 1), {-0.246317, -1.090437, -0.369784, 0.342236, 1.364302}, 1e-6);
    const MinissaState& state = minissa_state();
    EXPECT_EQ(state.data_phase, 1);
    EXPECT_EQ(state.pairs_used, 10);
    // One below the lowest number of dimensions, which is 2 by default; the city-block run further
    // down starts at 0 for its lowest of 1.
    EXPECT_EQ(state.current_dims, 1);
    EXPECT_EQ(state.iteration_cap, 100);
    EXPECT_TRUE(work.tie_blocks.empty());
}

TEST_F(MinissaPreparationTest, DimensionalityChosenOrRefused) {
    store_p5();
    MinissaWork work;
    // Threshold 5 / 2 = 2.5 keeps 3.483476 and 3.364909, not 2.187226.
    prepare({"Job", "M=1 DISS MIND=0 MAXD=3"}, work);
    ASSERT_FALSE(aborted());
    // Two eigenvalues pass the threshold, so both bounds become 2 and the options no longer show
    // the request; asked_min_dims keeps the 0. The iteration cap is 25 after an automatic choice,
    // against 100 in the runs without one.
    EXPECT_EQ(minissa_options().min_dims, 2);
    EXPECT_EQ(minissa_options().max_dims, 2);
    EXPECT_EQ(minissa_state().iteration_cap, 25);
    EXPECT_EQ(minissa_state().asked_min_dims, 0);

    // City-block distances run from 1 dimension, without automatic choice.
    MinissaWork city;
    prepare({"Job", "M=1 DISS CITY MIND=0 MAXD=3"}, city);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(minissa_options().min_dims, 1);
    EXPECT_EQ(minissa_options().max_dims, 3);
    EXPECT_EQ(minissa_state().current_dims, 0);
    EXPECT_EQ(minissa_state().iteration_cap, 100);

    // Five points allow at most four dimensions. In the refused cases MAXD=12 is first cut to 10,
    // which is why the message names 10.
    MinissaWork four;
    prepare({"Job", "M=1 DISS MAXD=4"}, four);
    EXPECT_FALSE(aborted());
    for (const auto& [statement, dimensions] : {std::pair{"M=1 DISS MAXD=5", 5}, {"M=1 DISS MIND=2 MAXD=12", 10}}) {
        SCOPED_TRACE(statement);
        const std::size_t from = mark();
        MinissaWork refused;
        prepare({"Job", statement}, refused);
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(printed_since_has(from, " ***** Too few points for " + std::to_string(dimensions) + " dimensions"));
    }
}

TEST_F(MinissaPreparationTest, TieRules) {
    store_p5();
    struct Case {
        std::string statement;
        std::vector<int> tied_pairs;  // 0-based pair positions replaced by the mean
        double mean;
        int first, last;               // 0, 0: fell back to equal ties
    };
    // A value equal to CUT counts as tied: 5.0 with CUT=5, 2.1 with CUT=2.1. Large and small refer
    // to distances, so for similarities LARGE takes the low values, 2.1 and 1.9 with CUT=2.5, and
    // they still come last in the order. With CUT=5.1 only 5.3 qualifies; one value makes no tie,
    // so the run falls back to equal ties.
    const Case cases[] = {
        {"M=1 DISS TIES=LARGE CUT=5", {2, 6}, 5.15, 9, 10},
        {"M=1 TIES=LARGE CUT=2.5", {0, 7}, 2.0, 9, 10},
        {"M=1 DISS TIES=SMALL CUT=2.1", {0, 7}, 2.0, 1, 2},
        {"M=1 TIES=SMALL CUT=5", {2, 6}, 5.15, 1, 2},
        {"M=1 DISS TIES=LARGE CUT=5.1", {}, 0.0, 0, 0},
    };
    const std::vector<double> p5 = {2.1, 4.0, 5.3, 3.0, 3.2, 4.4, 5.0, 1.9, 4.7, 3.9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::size_t from = mark();
        MinissaWork work;
        prepare({"Job", c.statement}, work);
        ASSERT_FALSE(aborted());
        std::vector<double> expected = p5;
        for (int pair : c.tied_pairs) expected[static_cast<std::size_t>(pair)] = c.mean;
        expect_near(work.pair_values, expected, 1e-12);
        const MinissaOptions& options = minissa_options();
        const MinissaState& state = minissa_state();
        if (c.first == 0) {
            EXPECT_TRUE(options.ties_equal);
            EXPECT_FALSE(options.ties_large || options.ties_small);
            continue;
        }
        EXPECT_EQ(state.tied_count, 2);
        EXPECT_EQ(state.tied_first, c.first);
        EXPECT_EQ(state.tied_last, c.last);
        // The tied values are one block of the order, where the block says.
        EXPECT_EQ(work.tie_blocks, (std::vector<int>{2, c.first}));
        for (int k = c.first; k <= c.last; ++k)
            EXPECT_DOUBLE_EQ(work.pair_values2[static_cast<std::size_t>(work.pair_order[static_cast<std::size_t>(k - 1)])], c.mean);
        EXPECT_FALSE(printed_since_has(from, " ***** MINISSA iteration is not available yet"));
    }
}

TEST_F(MinissaPreparationTest, TooManyTiedBlocks) {
    // 4.0, 3.0, 4.4 become 2.1, 3.2, 3.9: three pairs of equal values.
    std::vector<std::string> values = kP5Values;
    values[1] = "2.1";
    values[3] = "3.2";
    values[5] = "3.9";
    matrix_file(five_points_file(12, values));
    MinissaWork work;
    // The limit counts entries of tie_blocks, two per block. Three blocks need 6, so MAXTIES=4
    // stops the run and 6 is just enough.
    prepare({"Job", "M=12 DISS MAXTIES=4"}, work);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(error_printed("More than 4 tied blocks; increase MAXTIES"));

    MinissaWork enough;
    prepare({"Job", "M=12 DISS MAXTIES=6"}, enough);
    ASSERT_FALSE(aborted());
    // (size, first position) per block after 1.9: 2.1 at 2-3, 3.2 at 4-5, 3.9 at 6-7.
    EXPECT_EQ(enough.tie_blocks, (std::vector<int>{2, 2, 2, 4, 2, 6}));
}

TEST_F(MinissaPreparationTest, MissingCellsTakeTheMeanAndTheDoubleCentredStart) {
    std::vector<std::string> values = kP5Values;
    // Pair (1,5), 3.0 in P5, becomes the missing one. The other nine values sum to 34.5, so it is
    // filled with 34.5 / 9 = 3.8333.
    values[3] = "99.999";
    matrix_file(five_points_file(13, values));
    MinissaWork work;
    prepare({"Job", "M=13 DISS MDCODE=99.999 PRINT=M"}, work);
    ASSERT_FALSE(aborted());
    const MinissaState& state = minissa_state();
    EXPECT_EQ(state.data_phase, 2);
    EXPECT_EQ(state.pairs_used, 9);
    EXPECT_EQ(work.pair_missing, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(work.pair_values[3], 3.833333333, 1e-9);
    EXPECT_EQ(work.pair_values2.size(), 9u);
    EXPECT_TRUE(printed_containing("ORIGINAL COEFFICIENTS"));
    EXPECT_TRUE(printed_containing("3.833"));
    expect_near(column(work, 0), {-2.1762799209, -1.0383490395, 1.2484317978, 2.2739378702, -0.3077407076}, 1e-6);
    expect_near(column(work, 1), {0.08468254192, -1.68928874096, -1.17145434059, 0.28935021725, 2.48671032239}, 1e-6);
    EXPECT_NEAR(work.eigenvalues[0], 12.63844276, 1e-6);

    // The reference size is the pairs in use + 1: threshold 5 keeps 12.64 and 10.50.
    MinissaWork chosen;
    prepare({"Job", "M=13 DISS MDCODE=99.999 MIND=0 MAXD=3"}, chosen);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(minissa_options().max_dims, 2);

    // A code that matches no cell leaves the data complete.
    store_p5();
    MinissaWork complete;
    prepare({"Job", "M=1 DISS MDCODE=-1"}, complete);
    ASSERT_FALSE(aborted());
    // The phase follows the missing cells found, not whether a code was given.
    EXPECT_EQ(minissa_state().data_phase, 1);
    EXPECT_EQ(minissa_state().pairs_used, 10);
}

TEST_F(MinissaPreparationTest, TooFewVariables) {
    store_p5();
    MinissaWork work;
    prepare({"Job", "M=1 VARS=V1"}, work);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(error_printed("Too few variables"));
}

TEST_F(MinissaPreparationTest, InputConfigurationIsCentred) {
    store_p5();
    matrix_file(kK4File, "k4.mat");
    MinissaWork work;
    prepare({"Job", "CM=3 M=1 MIND=0 MAXD=2"}, work);
    ASSERT_FALSE(aborted());
    // Means of the first two columns over the four points: 0.575 and 2.1.
    expect_near(work.column_means, {0.575, 2.1}, 1e-12);
    expect_near(column(work, 0), {-0.575, 2.525, 0.825, -2.775}, 1e-12);
    EXPECT_EQ(minissa_options().min_dims, 1);  // no automatic choice from a configuration
    // These are 4 * 3 / 2 pairs: the four points of the configuration set the size, although the
    // stored data matrix has five points and ten pairs.
    EXPECT_EQ(minissa_state().pairs_used, 6);
}

// The points of the configuration stay as they are, and additional points are taken one at a time
// as row n + 1; pass_counter says which one is in place. The file has to be assigned as ADDPTS
// before prepare, which already loads the first point.
TEST_F(MinissaPreparationTest, AdditionalPointStartsAtTheNearestPoint) {
    matrix_file(kK4File, "k4.mat");
    const std::vector<std::string> addpts = {"MATRIX,8", "NAMES,V1 P,V2 Q,V3 R,V4 S", "V11 NEW1,3,1,4,2",
                                             "V12 NEW2,5,6,5,7"};
    std::string text;
    for (const std::string& line : addpts) text += line + "\r\n";
    write_file("add8.mat", text);
    ASSERT_EQ(core::assign_file("ADDPTS", path("add8.mat")), core::AssignStatus::Done);
    MinissaWork work;
    prepare({"Job", "CM=3 AM=8 DISS MAXD=2"}, work);
    ASSERT_FALSE(aborted());
    const MinissaState& state = minissa_state();
    // Column means over n + 1 = 5: 2.3 / 5 and 8.4 / 5.
    expect_near(work.column_means, {0.46, 1.68}, 1e-12);
    EXPECT_EQ(state.pass_counter, 1);
    EXPECT_EQ(state.pairs_used, 4);
    // The least dissimilar point is Q (1): row n + 1 starts there.
    EXPECT_NEAR(work.configuration[static_cast<std::size_t>(state.n)], 3.1 - 0.46, 1e-12);
    EXPECT_NEAR(work.configuration[static_cast<std::size_t>(state.stride + state.n)], 1.2 - 1.68, 1e-12);

    // The second point: equal values 5 form one block.
    prepare_minissa_data(work);
    ASSERT_FALSE(aborted());
    // The same work carries on to NEW2 without a new statement. Its values 5, 6, 5, 7 make P and R
    // equally near; the start is P, the first of them, at 0.0 in the first column.
    EXPECT_EQ(state.pass_counter, 2);
    EXPECT_EQ(work.tie_blocks, (std::vector<int>{2, 1}));
    EXPECT_NEAR(work.configuration[static_cast<std::size_t>(state.n)], 0.0 - 0.46, 1e-12);
}

}  // namespace
}  // namespace kalv::scaling
