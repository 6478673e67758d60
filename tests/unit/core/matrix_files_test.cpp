// Matrix text files and the session copies behind read_matrix_file and
// write_matrix. Session copies live for the whole test program, so each test
// uses matrix numbers of its own.
#include "core/matrix/matrix_files.h"

#include "core/batch_stop.h"
#include "core/files/file_assignment.h"
#include "file_test_fixture.h"

#include <filesystem>

namespace kalv::core {
namespace {

// Fits text to an exact width in both directions: shorter text is filled with blanks, longer text
// is cut. Expected titles and names go through it because the reader returns them at full width.
std::string padded(const std::string& text, std::size_t width) {
    std::string field = text;
    field.resize(width, ' ');
    return field;
}

// The last line gets its line ending too, so a comparison with a whole written file also checks
// that the file ends in CR LF.
std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Names read from a matrix file come back filled with blanks, so a bare literal would not compare
// equal.
std::string name24(const std::string& name) { return padded(name, kMatrixNameLength); }

class MatrixFilesTest : public FileLayerTest {
protected:
    // Writes a matrix text file and assigns it to the unit.
    void matrix_file(const std::string& unit, const std::string& name,
                     const std::vector<std::string>& lines) {
        write_file(name, crlf(lines));
        assign(unit, name);
    }
    // ASSERT_EQ leaves only the function it stands in, so a failed assignment marks the test as
    // failed but the calling test runs on.
    void assign(const std::string& unit, const std::string& name) {
        ASSERT_EQ(assign_file(unit, path(name)), AssignStatus::Done);
    }
    // Reads all rows and columns.
    int read_all(const std::string& unit, int number, const std::string& options, MatrixContents& matrix,
                 bool with_means = false) {
        // The counts and numbers in the matrix also serve as the request: a non-zero row_count
        // selects rows. Clearing them asks for everything and drops the results of an earlier
        // read.
        matrix = MatrixContents{};
        return read_matrix_file(unit, number, options, matrix, with_means);
    }
    // The lines printed after the first `from`.
    std::vector<std::string> printed_since(std::size_t from) const {
        // Begin and end must come from the same vector, hence the local copy. Clamping the start
        // to the size gives an empty list when nothing was printed, instead of an iterator past
        // the end.
        const std::vector<std::string> lines = printed();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end()};
    }
    // Compares whole lines, so the leading blank and asterisks of an error message belong to the
    // expected text. A mere part of a line does not match.
    bool printed_since_contains(std::size_t from, const std::string& line) const {
        const std::vector<std::string> lines = printed_since(from);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Serves both as input and as expected output, so the numbers stand exactly as write_matrix prints
// them, with eight significant digits (0.31250000, 42.500000), and the title is filled to its full
// width.
const std::vector<std::string> kExample = {
    "MATRIX,5",
    "TITLE," + padded("CORRELATIONS", kMatrixTitleLength),
    "CASES,120",
    "NAMES,V1 AGE,V2 INCOME",
    "V1 AGE, 1.0000000",
    "V2 INCOME, 0.31250000, 1.0000000",
    "MEANS,42.500000,2512.0000",
    "STD,11.250000,830.50000",
};

TEST_F(MatrixFilesTest, ExampleFileBecomesASessionCopyAndIsWrittenBackByteForByte) {
    matrix_file("MATIN", "example.mat", kExample);
    MatrixContents matrix;
    EXPECT_EQ(read_all("MATIN", 5, "01", matrix, true), 6);  // means, lower triangle
    ASSERT_FALSE(aborted());
    EXPECT_TRUE(was_printed(" Using matrix 5  CORRELATIONS"));
    EXPECT_EQ(matrix.row_count, 2);
    EXPECT_EQ(matrix.column_count, 2);
    EXPECT_EQ(matrix.row_numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(matrix.column_numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(matrix.row_names, (std::vector<std::string>{name24("AGE"), name24("INCOME")}));
    EXPECT_EQ(matrix.column_names, matrix.row_names);
    // The packed triangle runs row by row with the diagonal: r11, r21, r22. Order n takes n(n+1)/2
    // values, here 3.
    EXPECT_EQ(matrix.values, (std::vector<double>{1.0, 0.3125, 1.0}));
    EXPECT_EQ(matrix.cases, 120);
    EXPECT_EQ(matrix.title, padded("CORRELATIONS", kMatrixTitleLength));
    EXPECT_EQ(matrix.means, (std::vector<double>{42.5, 2512.0}));
    EXPECT_EQ(matrix.deviations, (std::vector<double>{11.25, 830.5}));

    assign("MATOUT", "copy.mat");
    // The read set the count to 2. Left so, the three packed values would be taken for a rectangle
    // of 2 x 2, which needs four.
    matrix.column_count = 0;  // symmetric, packed
    write_matrix("MATOUT", 5, "011", matrix);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(contents("copy.mat"), crlf(kExample));
}

TEST_F(MatrixFilesTest, RectangularMatrixIsWrittenInTheGeneralForm) {
    // 2 x 3 by columns: row 1 is 0.5 12.5 0, row 2 0.012345678 -0.012345678 123456789.
    MatrixContents matrix;
    // A non-zero column count makes this a general matrix, whose values are stored column by
    // column; with zero columns the values are a packed triangle over the rows.
    matrix.row_count = 2;
    matrix.column_count = 3;
    matrix.row_numbers = {1, -3};
    matrix.column_numbers = {4, 5, 6};
    // The double blank in the second name shrinks to one in the file: the expected row reads OTHER
    // NAME.
    matrix.row_names = {"FIRST", "OTHER  NAME"};
    matrix.column_names = {"A", "B", "C"};
    matrix.values = {0.5, 0.012345678, 12.5, -0.012345678, 0.0, 123456789.0};
    matrix.cases = -2;
    const std::string blank_title = "TITLE," + std::string(kMatrixTitleLength, ' ');
    struct Case {
        const char* mode;
        int name_length;
        std::vector<std::string> expected;
    };
    // Numbers carry eight significant digits, and the place before a positive number is blank
    // where a negative one has its sign. Small and large values change to exponent form: 123456789
    // is rounded to 0.12345679E+09. A 1 as first mode character drops the last row and column, so
    // 2 x 3 becomes 1 x 2.
    const Case cases[] = {
        {"001", 24,
         {"MATRIX,7", blank_title, "CASES,-2", "NAMES,V4 A,V5 B,V6 C",
          "V1 FIRST, 0.50000000, 12.500000, 0.0000000",
          "V-3 OTHER NAME, 0.12345678E-01,-0.12345678E-01, 0.12345679E+09"}},
        // The totals row and column stay out.
        {"101", 24,
         {"MATRIX,7", blank_title, "CASES,-2", "NAMES,V4 A,V5 B", "V1 FIRST, 0.50000000, 12.500000"}},
        // Names other than 24 characters: plain numbers.
        {"101", 16, {"MATRIX,7", blank_title, "CASES,-2", "NAMES,4 A,5 B", "1 FIRST, 0.50000000, 12.500000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.name_length));
        matrix.name_length = c.name_length;
        assign("MATOUT", "rect.mat");
        write_matrix("MATOUT", 7, c.mode, matrix);
        ASSERT_FALSE(aborted());
        EXPECT_EQ(contents("rect.mat"), crlf(c.expected));
        // Each case starts without an existing file, so the rule for overwriting files plays no
        // part here.
        std::filesystem::remove(path("rect.mat"));
    }

    // The copy holds what was written.
    MatrixContents read;
    // The session copy comes from the last case, mode 101, so it too lacks the totals: one row and
    // columns 4 and 5 remain of the 2 x 3 matrix passed in.
    EXPECT_EQ(read_all("MATOUT", 7, "N0", read), 1);
    EXPECT_EQ(read.row_numbers, (std::vector<int>{1}));
    EXPECT_EQ(read.column_numbers, (std::vector<int>{4, 5}));
    EXPECT_EQ(read.values, (std::vector<double>{0.5, 12.5}));
    EXPECT_EQ(read.cases, -2);
}

TEST_F(MatrixFilesTest, LowerTriangleAndFullMatrixReadInBothStorages) {
    const std::vector<std::string> triangle = {"MATRIX,11", "NAMES,V1 A,V2 B,V3 C", "V1 A,1",
                                               "V2 B,0.5,1", "V3 C,0.25,0.125,1"};
    const std::vector<std::string> full = {"MATRIX,12", "NAMES,V1 A,V2 B,V3 C", "V1 A,1,0.5,0.25",
                                           "V2 B,0.5,1,0.125", "V3 C,0.25,0.125,1"};
    // The triangle's 0.5 at row 2, column 1 must also appear at row 1, column 2, and so on for
    // each pair, giving nine values from six.
    const std::vector<double> full_storage = {1, 0.5, 0.25, 0.5, 1, 0.125, 0.25, 0.125, 1};
    struct Case {
        const std::vector<std::string>* file;
        int number;
        const char* options;
        int result;
        std::vector<double> values;
    };
    // The second option character chooses the storage: 1 keeps a triangle packed, 2 expands it. A
    // full file gives nine values either way. The result tells the form of the file, not of the
    // storage: it stays 5 for a triangle that was expanded.
    const Case cases[] = {
        {&triangle, 11, "01", 5, {1, 0.5, 1, 0.25, 0.125, 1}},
        {&triangle, 11, "02", 5, full_storage},
        {&full, 12, "01", 1, full_storage},
        {&full, 12, "02", 1, full_storage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + c.options);
        matrix_file("MATIN", "m.mat", *c.file);
        MatrixContents matrix;
        // Means asked for but absent: the matrix alone.
        EXPECT_EQ(read_all("MATIN", c.number, c.options, matrix, true), c.result);
        ASSERT_FALSE(aborted());
        EXPECT_EQ(matrix.values, c.values);
        EXPECT_EQ(matrix.row_count, 3);
        EXPECT_EQ(matrix.column_count, 3);
        EXPECT_TRUE(matrix.means.empty());
    }
}

TEST_F(MatrixFilesTest, FullStorageLeavesARectangularMatrixAsItStands) {
    // Objects by variables: nothing of a column may be mirrored into a row.
    matrix_file("MATIN", "m.mat", {"MATRIX,14", "NAMES,V1 X,V2 Y", "V1 P1,1.0,1.2", "V2 P2,1.5,0.8",
                                   "V3 P3,0.7,1.9"});
    MatrixContents matrix;
    EXPECT_EQ(read_all("MATIN", 14, "02", matrix, false), 1);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(matrix.row_count, 3);
    // Column X comes first, then column Y. Were the matrix taken for a symmetric one, 1.5 from row
    // 2 could overwrite 1.2 in row 1.
    EXPECT_EQ(matrix.values, (std::vector<double>{1.0, 1.5, 0.7, 1.2, 0.8, 1.9}));
}

TEST_F(MatrixFilesTest, RowsAndColumnsAreSelectedInTheCallersOrder) {
    matrix_file("MATIN", "tri.mat", {"MATRIX,13", "NAMES,V1 A,V2 B,V3 C", "V1 A,1", "V2 B,0.5,1",
                                     "V3 C,0.25,0.125,1", "MEANS,10,20,30", "STD,1,2,3"});
    MatrixContents matrix;
    // Rows are given and columns left at zero, which selects the same variables, in the same
    // order, for both sides of the symmetric matrix.
    matrix.row_count = 2;
    matrix.row_numbers = {3, 1};
    EXPECT_EQ(read_matrix_file("MATIN", 13, "N1", matrix, true), 6);
    ASSERT_FALSE(aborted());
    // Order 2 packed: (1,1) = r33, (1,2) = r31, (2,2) = r11.
    EXPECT_EQ(matrix.values, (std::vector<double>{1, 0.25, 1}));
    // A symmetric selection leaves the column count at zero, whereas reading everything sets it to
    // the number of variables.
    EXPECT_EQ(matrix.column_count, 0);
    EXPECT_EQ(matrix.row_names, (std::vector<std::string>{name24("C"), name24("A")}));
    EXPECT_EQ(matrix.means, (std::vector<double>{30, 10}));
    EXPECT_EQ(matrix.deviations, (std::vector<double>{3, 1}));
    EXPECT_FALSE(was_printed(" Using matrix 13"));

    // The first read removed the assignment, so this one uses the session copy. The matrix still
    // holds the request for 3 and 1; option 2 now returns all four cells, and without means the
    // result is 5 instead of 6.
    EXPECT_EQ(read_matrix_file("MATIN", 13, "N2", matrix, false), 5);
    EXPECT_EQ(matrix.values, (std::vector<double>{1, 0.25, 0.25, 1}));

    // A full matrix: row 2, columns 3 and 1.
    matrix_file("MATIN", "full.mat", {"MATRIX,14", "NAMES,V1 A,V2 B,V3 C", "V1 A,1,2,3", "V2 B,4,5,6",
                                      "V3 C,7,8,9"});
    matrix = MatrixContents{};
    matrix.row_count = 1;
    matrix.row_numbers = {2};
    matrix.column_count = 2;
    matrix.column_numbers = {3, 1};
    EXPECT_EQ(read_matrix_file("MATIN", 14, "N1", matrix, false), 1);
    // Row 2 of the file is 4, 5, 6, so columns 3 and 1 in that order give 6 and 4.
    EXPECT_EQ(matrix.values, (std::vector<double>{6, 4}));
    EXPECT_EQ(matrix.column_names, (std::vector<std::string>{name24("C"), name24("A")}));

    // A variable the matrix lacks.
    matrix.row_count = 2;
    matrix.row_numbers = {1, 7};
    matrix.column_count = 0;
    const std::size_t before = printed().size();
    read_matrix_file("MATIN", 14, "N1", matrix, false);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(printed_since_contains(before, " ***** Variable 7 not in matrix"));
}

TEST_F(MatrixFilesTest, RepeatedColumnNumbersMatchTheFilesColumnsInOrderWhenAsked) {
    // A coefficient vector with two columns of V3 (two categories of it).
    const std::vector<std::string> vector_file = {"MATRIX,15", "NAMES,V1 C,V2 AGE,V3 REGION,V3 REGION",
                                                  "V1 Vector, -2.5, 0.06, 0.8, -0.25"};
    // The column count is taken before the vector is moved from; afterwards its size could no
    // longer be relied on. The matrix is returned even after a failed read, so callers check
    // aborted() before looking at the values.
    const auto read_columns = [](std::vector<int> columns, const std::string& options) {
        MatrixContents matrix;
        matrix.row_count = 1;
        matrix.row_numbers = {1};
        matrix.column_count = static_cast<int>(columns.size());
        matrix.column_numbers = std::move(columns);
        read_matrix_file("MATIN", 15, options, matrix, false);
        return matrix;
    };
    matrix_file("MATIN", "vector.mat", vector_file);
    // The 1 in the third option place pairs the first request for 3 with the file's first V3
    // column (0.8) and the second request with the second (-0.25).
    MatrixContents matrix = read_columns({1, 2, 3, 3}, "N01");
    ASSERT_FALSE(aborted());
    EXPECT_EQ(matrix.values, (std::vector<double>{-2.5, 0.06, 0.8, -0.25}));
    // The caller's order counts, not the file's: V3 first, then V1.
    matrix = read_columns({3, 1, 3}, "N01");
    ASSERT_FALSE(aborted());
    EXPECT_EQ(matrix.values, (std::vector<double>{0.8, -2.5, -0.25}));
    EXPECT_EQ(matrix.column_names[2], name24("REGION"));

    // More requests than the file has columns of the number.
    const std::size_t before = printed().size();
    // Two columns of V3 are there, so the third request finds none left and the read is refused.
    read_columns({3, 3, 3}, "N01");
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(printed_since_contains(before, " ***** Variable 3 not in matrix"));
    // The abort state outlasts the call that set it. Without this reset the later checks would see
    // the old failure.
    run_status() = RunStatus{};

    // Without the option the first request takes the number, as before.
    read_columns({1, 2, 3, 3}, "N0");
    EXPECT_TRUE(aborted());
    run_status() = RunStatus{};
    // A single request for 3 gets the last V3 column here, -0.25, whereas with the option the
    // first request gets 0.8.
    matrix = read_columns({1, 3}, "N0");
    ASSERT_FALSE(aborted());
    EXPECT_EQ(matrix.values, (std::vector<double>{-2.5, -0.25}));
}

TEST_F(MatrixFilesTest, FaultyFilesAreRefused) {
    const std::string names = "NAMES,V1 AGE,V2 X";
    struct Case {
        std::vector<std::string> file;
        int number;
        std::string message;
        bool converted;  // the file was parsed; otherwise "Can't find matrix" follows
    };
    // Column numbers in the messages count the name field as column 1: in V1 AGE,1,,2 the empty
    // field is column 3. Row numbers count the rows of values only, so 1x stands in row 2 although
    // it is on the fourth line of its file.
    const Case cases[] = {
        {{names, "V1 AGE,1,,2"}, 1, "Invalid number in matrix 1 column 3, row 1:", false},
        {{"MATRIX,3", names, "V1 AGE,1", "V2 X,0.5,1x"}, 3,
         "Invalid number in matrix 3 column 3, row 2: 1x", false},
        {{"MATRIX,5", names, "V1 AGE,1"}, 2, "File holds matrix 5, not 2", true},
        {{names, "V1 AGE,1", "V2 X,0.5,1", "MEANS,3,4"}, 1, "Matrix incomplete", false},
        {{names, "V1 AGE,1", "V2 X,0.5,1", "MEANS,3", "STD,1,2"}, 1,
         "Invalid or missing mean or standard deviation: MEANS,3", false},
        {{names, "V1 AGE,1", "V2 X,0.5,1", "MEANS,3,4", "STD,1,,2"}, 1,
         "Invalid or missing mean or standard deviation: STD,1,,2", false},
        {{"MATRIX,1000", names}, 1000, "Matrix number must be in range 1 to 999", false},
        {{"CASES,many", names}, 1, "Invalid CASES value", false},
        {{"TITLE,T", "V1 AGE,1"}, 1, "Matrix incomplete", false},
        {{"TITLE,T", "EXTRA", names}, 1, "Matrix incomplete", false},
        {{"NAMES,X1 AGE"}, 1, "Error in NAME record: NAMES,X1 AGE", false},
        {{"NAMES,V1 AGE,,V2 X"}, 1, "Error in NAME record: NAMES,V1 AGE,,V2 X", false},
        {{names, "AGE,1"}, 1, "Error in NAME record: AGE,1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.back());
        // Each case ends aborted, so the state is cleared for the next one to prove its own
        // failure.
        run_status() = RunStatus{};
        matrix_file("MATIN", "bad.mat", c.file);
        const std::size_t before = printed().size();
        MatrixContents matrix;
        // The result is 1 after a failure as well as after reading a full matrix, so callers must
        // ask aborted() to tell the two apart.
        EXPECT_EQ(read_all("MATIN", c.number, "N1", matrix), 1);
        EXPECT_TRUE(aborted());
        std::vector<std::string> messages;
        // Empty lines are skipped, but the rest must match in number and order, so an additional
        // or missing message fails the case.
        for (const std::string& line : printed_since(before))
            if (!line.empty()) messages.push_back(line);
        std::vector<std::string> expected = {" ***** " + c.message};
        if (!c.converted) expected.push_back(" ***** Can't find matrix " + std::to_string(c.number));
        EXPECT_EQ(messages, expected);
    }
}

TEST_F(MatrixFilesTest, TrailingEmptyFieldsAreDropped) {
    // A lower triangle as spreadsheets save it.
    matrix_file("MATIN", "sheet.mat", {"MATRIX,15,,", "NAMES,V1 A,V2 B,V3 C", "V1 A,1,,", "V2 B, 0.5 , 1 ,",
                                       "V3 C,0.25,0.125,1"});
    MatrixContents matrix;
    EXPECT_EQ(read_all("MATIN", 15, "N1", matrix), 5);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(matrix.values, (std::vector<double>{1, 0.5, 1, 0.25, 0.125, 1}));
}

TEST_F(MatrixFilesTest, TitleWithCommasRoundTrips) {
    MatrixContents matrix;
    matrix.row_count = 2;
    matrix.row_numbers = {1, 2};
    matrix.row_names = {"A", "B"};
    matrix.values = {1.0, 0.5, 1.0};
    matrix.title = "Income, by region,  2024";
    assign("MATOUT", "title.mat");
    write_matrix("MATOUT", 21, "011", matrix);
    ASSERT_FALSE(aborted());
    // The written file still has both blanks before 2024; they shrink only when the title is read.
    // The line ending in front ties the match to the start of a line.
    EXPECT_NE(contents("title.mat").find("\r\nTITLE,Income, by region,  2024    "), std::string::npos);

    assign("MATIN", "title.mat");
    MatrixContents read;
    EXPECT_EQ(read_all("MATIN", 21, "01", read), 5);
    ASSERT_FALSE(aborted());
    // Runs of blanks shrink to one.
    EXPECT_EQ(read.title, padded("Income, by region, 2024", kMatrixTitleLength));
    EXPECT_TRUE(was_printed(" Using matrix 21  Income, by region, 2024"));
}

TEST_F(MatrixFilesTest, MatrixDimensionLimitsTheColumns) {
    // 400 variables as a lower triangle; values in exponent form make the
    // last rows longer than 6000 characters.
    constexpr int n = 400;
    // Each cell gets a value of its own with at most six significant digits, so eight printed
    // digits lose nothing. Row 400, column 3 gives 400003e-12, or 4.00003e-7.
    const auto value = [](int i, int j) { return (i * 1000 + j) * 1e-12; };
    MatrixContents matrix;
    matrix.row_count = n;
    for (int i = 1; i <= n; ++i) {
        matrix.row_numbers.push_back(i);
        matrix.row_names.push_back("VAR " + std::to_string(i));
        for (int j = 1; j <= i; ++j) matrix.values.push_back(value(i, j));
    }
    assign("MATOUT", "wide.mat");
    write_matrix("MATOUT", 31, "011", matrix);
    ASSERT_FALSE(aborted());
    const std::string text = contents("wide.mat");
    // The file ends in CR LF, and searching back from size - 3 skips that pair. The distance to
    // the one before it is the length of the last row with its line endings.
    EXPECT_GT(text.size() - text.rfind("\r\n", text.size() - 3), 6000u);

    session_settings().MaxMatrixDimension = 401;
    assign("MATIN", "wide.mat");
    MatrixContents read;
    EXPECT_EQ(read_all("MATIN", 31, "N1", read), 5);
    ASSERT_FALSE(aborted());
    // Stops the test on a size mismatch, since the loop below indexes both vectors with the same
    // k.
    ASSERT_EQ(read.values.size(), matrix.values.size());
    for (std::size_t k = 0; k < read.values.size(); ++k)
        ASSERT_DOUBLE_EQ(read.values[k], matrix.values[k]) << k;
    EXPECT_EQ(read.row_names.back(), name24("VAR 400"));

    // Refused from the text file and from the session copy alike.
    session_settings().MaxMatrixDimension = 200;
    assign("MATIN", "wide.mat");
    // The file is assigned once, before the loop, so the second round meets the session copy left
    // by the successful read above.
    for (int round = 0; round < 2; ++round) {
        run_status() = RunStatus{};
        const std::size_t before = printed().size();
        read_all("MATIN", 31, "N1", read);
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(
            printed_since_contains(before, " ***** Matrix too big; set max number of variables higher"));
    }
}

TEST_F(MatrixFilesTest, MatrixDimensionLimitsTheRows) {
    // One column, three rows: the rows count against the limit as columns do.
    matrix_file("MATIN", "tall.mat", {"MATRIX,32", "NAMES,V1 A", "V1 A,1", "V2 B,2", "V3 C,3"});
    MatrixContents matrix;
    // A limit equal to the number of rows is still accepted; the loop below lowers it to 2 for the
    // same file.
    session_settings().MaxMatrixDimension = 3;
    EXPECT_EQ(read_all("MATIN", 32, "N1", matrix), 1);  // a full rectangle
    EXPECT_FALSE(aborted());
    EXPECT_EQ(matrix.row_count, 3);

    // A 120 KB file of 20,000 rows once made the reader ask for 1.6 GB.
    std::vector<std::string> lines = {"MATRIX,33", "NAMES,V1 A"};
    lines.insert(lines.end(), 20000, "V1 A,1");
    struct Case {
        const char* file;
        int number;
        int dimension;
    };
    for (const Case& c : {Case{"tall.mat", 32, 2}, Case{"huge.mat", 33, 200}}) {
        SCOPED_TRACE(c.file);
        run_status() = RunStatus{};
        // The tall file is still on disk from above and needs only a new assignment, while the
        // huge one is written here.
        if (c.number == 33) matrix_file("MATIN", c.file, lines);
        else assign("MATIN", c.file);
        session_settings().MaxMatrixDimension = c.dimension;
        const std::size_t before = printed().size();
        read_all("MATIN", c.number, "N1", matrix);
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(
            printed_since_contains(before, " ***** Matrix too big; set max number of variables higher"));
    }
}

TEST_F(MatrixFilesTest, AReadRemovesTheAssignmentSoTheNextReadTakesTheSessionCopy) {
    matrix_file("MATIN", "once.mat", {"MATRIX,41", "NAMES,V1 A", "V1 A,2"});
    MatrixContents matrix;
    EXPECT_EQ(read_all("MATIN", 41, "N1", matrix), 1);
    EXPECT_TRUE(find_assigned_file("MATIN").empty());
    // The file changes from 2 to 3 under the same name, so getting 2 below proves that the session
    // copy was read.
    write_file("once.mat", crlf({"MATRIX,41", "NAMES,V1 A", "V1 A,3"}));
    EXPECT_EQ(read_all("MATIN", 41, "N1", matrix), 1);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(matrix.values, (std::vector<double>{2}));

    // Reading MATOUT right after writing it takes the copy, not the file.
    matrix = MatrixContents{};
    matrix.row_count = 1;
    matrix.row_numbers = {1};
    matrix.row_names = {"A"};
    matrix.values = {0.75};
    assign("MATOUT", "out.mat");
    write_matrix("MATOUT", 42, "011", matrix);
    write_file("out.mat", crlf({"MATRIX,42", "NAMES,V1 A", "V1 A,9"}));
    MatrixContents read;
    // The result is 5 because the matrix was written as a symmetric one with zero columns; the 1 x
    // 1 matrix parsed from a text file above counts as a full one and gives 1. The value 0.75, not
    // 9, shows that the copy was used.
    EXPECT_EQ(read_all("MATOUT", 42, "N1", read), 5);
    EXPECT_EQ(read.values, (std::vector<double>{0.75}));
    EXPECT_TRUE(find_assigned_file("MATOUT").empty());
}

// A unit other than MATIN whose file holds a matrix number the session has
// already: the fourth option 'F' parses that file, the usual read keeps the copy.
TEST_F(MatrixFilesTest, ConvertOptionReadsTheAssignedFileOverTheSessionCopy) {
    matrix_file("CMAT2", "first.mat", {"MATRIX,58", "NAMES,V1 A", "V1 A,2"});
    MatrixContents matrix;
    ASSERT_EQ(read_all("CMAT2", 58, "N2", matrix), 1);
    ASSERT_FALSE(aborted());

    matrix_file("CMAT2", "second.mat", {"MATRIX,58", "NAMES,V1 A", "V1 A,7"});
    // The assigned file holds 7, but matrix 58 is already in the session, so the value stays 2.
    read_all("CMAT2", 58, "N2", matrix);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(matrix.values, (std::vector<double>{2}));

    // Assigned anew, so the next read has a file to parse whatever the read above did with the
    // assignment.
    matrix_file("CMAT2", "second.mat", {"MATRIX,58", "NAMES,V1 A", "V1 A,7"});
    // The F must stand in the fourth place; the blank fills the third, which belongs to the
    // matching of repeated columns.
    read_all("CMAT2", 58, "N2 F", matrix);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(matrix.values, (std::vector<double>{7}));
    EXPECT_TRUE(find_assigned_file("CMAT2").empty());

    // With no file assigned the option takes the copy; a file holding another
    // number is refused.
    read_all("CMAT2", 58, "N2 F", matrix);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(matrix.values, (std::vector<double>{7}));
    matrix_file("CMAT2", "other.mat", {"MATRIX,59", "NAMES,V1 A", "V1 A,1"});
    read_all("CMAT2", 58, "N2 F", matrix);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** File holds matrix 59, not 58"));
}

TEST_F(MatrixFilesTest, CorrelationRequestReadsMatrix999WhileMatinIsAssigned) {
    // A copy stored before MATIN was assigned is older than the file.
    MatrixContents matrix;
    matrix.row_count = 2;
    matrix.row_numbers = {1, 2};
    matrix.row_names = {"A", "B"};
    matrix.values = {0.5};  // off-diagonal: r21
    // A 0 as second mode character means that the values leave out the diagonal, so order 2 needs
    // just one. With a 1 there the triangle includes it.
    write_matrix("MATOUT", 43, "000", matrix);
    matrix_file("MATIN", "user.mat", {"MATRIX,5", "NAMES,V1 A", "V1 A,1"});
    MatrixContents read;
    // Matrix 43 is in the session, but the file was assigned after it was stored. The file is
    // therefore parsed, and its number 5 does not fit.
    read_all("MATIN", 43, "N1", read);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** File holds matrix 5, not 43"));

    // The engine stores 999 inside the command whose statement assigned MATIN.
    run_status() = RunStatus{};
    matrix_file("MATIN", "user.mat", {"MATRIX,5", "NAMES,V1 A", "V1 A,1"});
    matrix.means = {10, 20};
    matrix.deviations = {1, 2};
    // The order of the two steps decides: 999 is stored after the assignment, so it counts as
    // newer than the file and the read takes it.
    write_matrix("MATOUT", 999, "000", matrix);
    const std::size_t before = printed().size();
    EXPECT_EQ(read_all("MATIN", 999, "02", read, true), 6);
    ASSERT_FALSE(aborted());
    // The diagonal that was left out on writing comes back as ones, and r21 = 0.5 is mirrored
    // above it.
    EXPECT_EQ(read.values, (std::vector<double>{1, 0.5, 0.5, 1}));
    EXPECT_EQ(read.means, (std::vector<double>{10, 20}));
    EXPECT_FALSE(printed_since_contains(before, " ***** File holds matrix 5, not 999"));
    EXPECT_TRUE(find_assigned_file("MATIN").empty());

    // The same file assigned again is a new assignment: it is parsed.
    matrix_file("MATIN", "user.mat", {"MATRIX,5", "NAMES,V1 A", "V1 A,1"});
    // Now the assignment is newer than the stored 999, so the file is parsed. The starting point
    // taken earlier still serves, because the message was shown to be absent after the previous
    // read.
    read_all("MATIN", 999, "02", read);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(printed_since_contains(before, " ***** File holds matrix 5, not 999"));
}

// A command that writes its matrix twice replaces its own file the second
// time; any other write of an existing file meets the overwrite rule.
TEST_F(MatrixFilesTest, AFourthModeCharacterReplacesTheFileWithoutTheQuestion) {
    // With overwriting off and batch mode on, an ordinary write to an existing file ends the
    // program, which the last part of this test relies on.
    session_settings().OverwriteFiles = false;
    set_batch_mode(true);
    session_state().BatchModeFlag = true;
    MatrixContents matrix;
    matrix.row_count = 1;
    matrix.column_count = 2;
    matrix.row_numbers = {1};
    matrix.column_numbers = {1, 2};
    matrix.row_names = {"Vector variable"};
    matrix.column_names = {"A", "B"};
    matrix.values = {1.0, 2.0};
    assign("MATOUT", "twice.mat");
    write_matrix("MATOUT", 46, "001", matrix);
    ASSERT_FALSE(aborted());
    matrix.values = {3.0, 4.0};
    assign("MATOUT", "twice.mat");
    // The fourth character, 1, lets this write replace the file that the settings above would
    // otherwise protect.
    write_matrix("MATOUT", 46, "0011", matrix);
    ASSERT_FALSE(aborted());
    const std::string file = contents("twice.mat");
    EXPECT_NE(file.find("V1 Vector variable, 3.0000000, 4.0000000\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("1.0000000"), std::string::npos) << file;

    const std::filesystem::path previous = std::filesystem::current_path();
    // EXPECT_EXIT runs the write in a child process, so the test itself goes on. Relative file
    // names used there resolve in the scratch directory, and the old directory is restored so that
    // later tests are not affected.
    std::filesystem::current_path(scratch_.path());
    assign("MATOUT", "twice.mat");
    EXPECT_EXIT(write_matrix("MATOUT", 46, "001", matrix), testing::ExitedWithCode(kStopOutputExists), "");
    std::filesystem::current_path(previous);
    // The refused write must leave the file as the second write made it.
    EXPECT_EQ(contents("twice.mat"), file);
}

TEST_F(MatrixFilesTest, WriteRefusesNumbersOutsideTheRange) {
    MatrixContents matrix;
    matrix.row_count = 1;
    matrix.row_numbers = {1};
    matrix.values = {1.0};
    // The two numbers just outside the range 1 to 999. The writer says "in the range" where the
    // reader says "in range", so the two messages cannot share one expected text.
    for (int number : {0, 1000}) {
        run_status() = RunStatus{};
        const std::size_t before = printed().size();
        write_matrix("MATOUT", number, "001", matrix);
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(printed_since_contains(before, " ***** Matrix number must be in the range 1 to 999"));
    }
}

TEST_F(MatrixFilesTest, RecodeVariableIsFoundByItsNegativeNumber) {
    MatrixContents matrix;
    matrix.row_count = 2;
    matrix.row_numbers = {2, -3};
    matrix.row_names = {"X", "INDEX"};
    matrix.values = {1, 0.5, 1};
    assign("MATOUT", "recode.mat");
    write_matrix("MATOUT", 44, "011", matrix);
    ASSERT_FALSE(aborted());
    // The negative number has two spellings in the file: R3 in the NAMES line and V-3 at the start
    // of its own row.
    EXPECT_EQ(contents("recode.mat"),
              crlf({"MATRIX,44", "TITLE," + std::string(kMatrixTitleLength, ' '), "CASES,0",
                    "NAMES,V2 X,R3 INDEX", "V2 X, 1.0000000", "V-3 INDEX, 0.50000000, 1.0000000"}));

    assign("MATIN", "recode.mat");
    MatrixContents read;
    read.row_count = 1;
    // The sign is part of the number: -3 finds the variable and returns its diagonal value 1,
    // while 3 is refused further down.
    read.row_numbers = {-3};
    EXPECT_EQ(read_matrix_file("MATIN", 44, "N2", read, false), 5);
    ASSERT_FALSE(aborted());
    EXPECT_EQ(read.values, (std::vector<double>{1}));
    EXPECT_EQ(read.row_names, (std::vector<std::string>{name24("INDEX")}));

    read.row_numbers = {3};
    read_matrix_file("MATIN", 44, "N2", read, false);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** Variable 3 not in matrix"));
}

}  // namespace
}  // namespace kalv::core
