// MINISSA's matrices: the data matrix for all or the listed points, an input
// configuration with its data matrix or with additional points, and the
// shapes refused.
#include "minissa_test_fixture.h"

#include "core/text/text_utils.h"

namespace kalv::scaling {
namespace {

using MinissaInputTest = MinissaTest;

TEST_F(MinissaInputTest, DataMatrixForAllOrTheListedPoints) {
    matrix_file(kP5File);
    MinissaWork work;
    read_input({"Job", "M=1 DISS"}, work);
    ASSERT_FALSE(aborted());
    const MinissaState& state = minissa_state();
    EXPECT_EQ(state.n, 5);
    EXPECT_EQ(state.stride, 6);
    EXPECT_DOUBLE_EQ(state.n_real, 5.0);
    EXPECT_EQ(work.point_numbers, (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_EQ(work.names.size(), 5u);
    EXPECT_EQ(core::trim(work.names[4]), "E");
    // Both triangles: (4,2) and (2,4) hold 4.4.
    ASSERT_EQ(work.input_buffer.size(), 25u);
    EXPECT_DOUBLE_EQ(work.input_buffer[1 * 5 + 3], 4.4);
    EXPECT_DOUBLE_EQ(work.input_buffer[3 * 5 + 1], 4.4);
    EXPECT_TRUE(printed_containing(" Using matrix 1 "));

    MinissaWork listed;
    read_input({"Job", "M=1 VARS=V2,V4,V5"}, listed);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(minissa_state().n, 3);
    EXPECT_EQ(listed.point_numbers, (std::vector<int>{2, 4, 5}));
    // (V5, V4) is 3.9.
    EXPECT_DOUBLE_EQ(listed.input_buffer[1 * 3 + 2], 3.9);
}

TEST_F(MinissaInputTest, ConfigurationUsesTheFirstMaxdColumns) {
    store_p5();
    matrix_file(kK4File, "k4.mat");
    MinissaWork work;
    read_input({"Job", "CM=3 M=1 MAXD=2"}, work);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(minissa_state().n, 4);
    EXPECT_EQ(minissa_state().stride, 5);
    // Column 2 of point 3 in column 2 with stride 5; column 3 not read.
    EXPECT_DOUBLE_EQ(work.configuration[1 * 5 + 2], 4.3);
    EXPECT_DOUBLE_EQ(work.configuration[2 * 5 + 2], 0.0);
    // The data matrix of the configuration's points.
    EXPECT_EQ(work.point_numbers, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(work.input_buffer.size(), 16u);
    EXPECT_EQ(core::trim(work.names[0]), "P");
}

TEST_F(MinissaInputTest, AdditionalPointsInTheOrderOfTheConfigurationPoints) {
    matrix_file(kK4File, "k4.mat");
    // Columns in another order than the configuration's points.
    const std::vector<std::string> addpts = {"MATRIX,7", "NAMES,V3 C,V1 A,V4 D,V2 B", "V11 NEW1,3,1,4,2",
                                             "V12 NEW2,30,10,40,20"};
    std::string text;
    for (const std::string& line : addpts) text += line + "\r\n";
    write_file("add.mat", text);
    ASSERT_EQ(core::assign_file("ADDPTS", path("add.mat")), core::AssignStatus::Done);
    MinissaWork work;
    read_input({"Job", "CM=3 AM=7 MAXD=2 MIND=1"}, work);
    ASSERT_FALSE(aborted());
    const MinissaState& state = minissa_state();
    EXPECT_EQ(state.n, 4);
    EXPECT_EQ(state.additional_points, 2);
    EXPECT_DOUBLE_EQ(state.n_real, 5.0);
    EXPECT_EQ(minissa_options().min_dims, 2);  // one dimensionality only
    ASSERT_EQ(work.additional_rows.size(), 2u);
    EXPECT_EQ(work.additional_rows[0], (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(work.additional_rows[1], (std::vector<double>{10, 20, 30, 40}));
    ASSERT_EQ(work.stored_points.size(), 4u);
    EXPECT_EQ(work.stored_points[2], (std::vector<double>{1.4, 4.3}));
    ASSERT_EQ(work.names.size(), 6u);
    EXPECT_EQ(core::trim(work.names[5]), "NEW2");

    // Another file for matrix 7 in a later run is read, not the session copy.
    write_file("add2.mat", "MATRIX,7\r\nNAMES,V1 A,V2 B,V3 C,V4 D\r\nV13 NEW3,5,6,7,8\r\n");
    ASSERT_EQ(core::assign_file("ADDPTS", path("add2.mat")), core::AssignStatus::Done);
    matrix_file(kK4File, "k4.mat");
    MinissaWork again;
    read_input({"Job", "CM=3 AM=7 MAXD=2 PRINT=CONF"}, again);
    ASSERT_FALSE(aborted());
    ASSERT_EQ(again.additional_rows.size(), 1u);
    EXPECT_EQ(again.additional_rows[0], (std::vector<double>{5, 6, 7, 8}));
    EXPECT_TRUE(printed_containing("INPUT CONFIGURATION"));
}

TEST_F(MinissaInputTest, ShapesRefused) {
    struct Case {
        std::vector<std::string> file;
        std::string statement;
        std::string message;
    };
    const Case cases[] = {
        // No VARS: a 5 x 2 file would be read as 5 x 5 past its end.
        {kK4File, "M=3", "Matrix 3 is not square"},
        {kP5File, "CM=1 M=1", "Matrix 1 is not a configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        matrix_file(c.file);
        const std::size_t from = mark();
        run({"Job", c.statement});
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(printed_since_has(from, " ***** " + c.message));
        EXPECT_FALSE(printed_since_has(from, " ***** MINISSA iteration is not available yet"));
    }
}

// Matrices that do not hold what was asked for end the command before any
// element is touched.
TEST_F(MinissaInputTest, ShortMatricesEndTheCommand) {
    struct Case {
        std::vector<std::string> file;
        std::vector<std::string> addpts;  // empty: none
        std::string statement;
    };
    const Case cases[] = {
        // Two columns where MAXD asks for three.
        {{"MATRIX,21", "NAMES,V1 X,V2 Y", "V1 P,0,1", "V2 Q,1,0", "V3 R,2,2"}, {}, "CM=21 AM=22 MAXD=3"},
        // An additional point against only two of the three configuration points.
        {{"MATRIX,23", "NAMES,V1 X,V2 Y", "V1 P,0,1", "V2 Q,1,0", "V3 R,2,2"},
         {"MATRIX,24", "NAMES,V1 P,V2 Q", "V9 NEW,1,2"}, "CM=23 AM=24 MAXD=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        matrix_file(c.file, "short.mat");
        if (!c.addpts.empty()) {
            std::string text;
            for (const std::string& line : c.addpts) text += line + "\r\n";
            write_file("add.mat", text);
            ASSERT_EQ(core::assign_file("ADDPTS", path("add.mat")), core::AssignStatus::Done);
        }
        const std::size_t from = mark();
        run({"Job", c.statement});
        EXPECT_TRUE(aborted());
        EXPECT_FALSE(printed_since_has(from, " ***** MINISSA iteration is not available yet"));
    }
}

}  // namespace
}  // namespace kalv::scaling
