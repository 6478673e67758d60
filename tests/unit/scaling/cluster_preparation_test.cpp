// The preparation of a matrix of variables (SQ, ABS, MAXP) and the 0/1/9
// coding of measurements for monothetic analysis.
#include "cluster_test_fixture.h"

namespace kalv::scaling {
namespace {

class ClusterPreparationTest : public ClusterTest {};

// The matrix is packed by the rows of its lower triangle: 1.0, then -0.5 1.0, then 0.25 -0.75 1.0,
// and so on. Reversing row 2 alone turns -0.5, -0.75 and -0.125 positive, so the last case must
// name that row and no other. With squaring nothing is negative any more, and no reversal is
// reported.
TEST_F(ClusterPreparationTest, SquaresAbsoluteValuesAndSignReversals) {
    // Packed 4 x 4: row 2 negative with every other row.
    const std::vector<double> correlations = {1.0, -0.5, 1.0, 0.25, -0.75, 1.0, 0.5, -0.125, 0.625, 1.0};
    struct Case {
        bool square, absolute, maximize;
        std::vector<double> expected;
        std::vector<std::string> printed;
    };
    const Case cases[] = {
        {true, true, false, {1.0, 0.25, 1.0, 0.0625, 0.5625, 1.0, 0.25, 0.015625, 0.390625, 1.0}, {}},
        {false, true, false, {1.0, 0.5, 1.0, 0.25, 0.75, 1.0, 0.5, 0.125, 0.625, 1.0}, {}},
        {true, false, true,
         {1.0, 0.25, 1.0, 0.0625, 0.5625, 1.0, 0.25, 0.015625, 0.390625, 1.0},
         {" No rows needed the signs of their entries reversed"}},
        {false, false, true,
         {1.0, 0.5, 1.0, 0.25, 0.75, 1.0, 0.5, 0.125, 0.625, 1.0},
         {" The following rows/columns had the signs of their entries reversed:", "  2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.square) + std::to_string(c.absolute) + std::to_string(c.maximize));
        cluster_options().square = c.square;
        cluster_options().absolute = c.absolute;
        cluster_options().maximize_positive = c.maximize;
        // The matrix is prepared in place, so each case needs its own copy of the correlations.
        std::vector<double> packed = correlations;
        const std::size_t from = mark();
        prepare_variable_matrix(packed, 4);
        EXPECT_EQ(packed, c.expected);
        std::vector<std::string> lines = printed_since(from);
        // With the blank lines dropped, an empty expected list means that no text was printed.
        lines.erase(std::remove(lines.begin(), lines.end(), ""), lines.end());
        EXPECT_EQ(lines, c.printed);
    }
}

TEST_F(ClusterPreparationTest, BinaryCodesOfMeasurements) {
    // 0.0004 and -0.001 still count as 0, while 0.0011 is already a 1. 1.001 passes as 1, but 2.0,
    // -1.0 and 99.999 become 9.
    EXPECT_EQ(code_binary_measurements({{0.0004, 1.0, 1.001, 2.0, -1.0, -0.001, 0.0011, 99.999}}),
              (std::vector<int>{0, 1, 1, 9, 9, 0, 1, 9}));
}

// The input runs down the columns, the result along the rows of the triangle: 1, then 4 2, then 5
// 6 3.
TEST_F(ClusterPreparationTest, AFullSquareIsPackedByItsLowerTriangle) {
    // By columns: (2,1) is 4, (1,2) is 7; the lower triangle counts.
    EXPECT_EQ(pack_lower_triangle(std::vector<double>{1, 4, 5, 7, 2, 6, 8, 9, 3}, 3),
              (std::vector<double>{1, 4, 2, 5, 6, 3}));
}

}  // namespace
}  // namespace kalv::scaling
