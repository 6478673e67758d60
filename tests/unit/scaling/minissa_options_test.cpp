// MINISSA's option statement: the values it sets, the run conditions it
// prints, and the options it refuses.
#include "minissa_test_fixture.h"

namespace kalv::scaling {
namespace {

using MinissaOptionsTest = MinissaTest;

// The whole struct is compared, so an option that the statement changes without being asked fails
// here as well. Keywords may be cut short: MATRIX=3 here and M=1 below both set data_matrix.
TEST_F(MinissaOptionsTest, StatementSetsEveryOption) {
    read_options({"Job", "MATRIX=3 CMATRIX=2 AMATRIX=4 DISS KMIN CITY MONO=LOCAL TIES=SMALL CUT=1.5 MDCODE=-9 "
                "PRINT=(DIST,CONF) VARS=V1-V3,V7 WRITE OUTM=12 MAXTIE=40 MIND=1 MAXD=3 TITLE='My config'"});
    MinissaOptions expected;
    expected.data_matrix = 3;
    expected.config_matrix = 2;
    expected.addpts_matrix = 4;
    expected.similarities = false;
    expected.kruskal = 1;
    expected.euclidean = false;
    expected.global_monotonicity = false;
    expected.ties_equal = false;
    expected.ties_small = true;
    expected.tie_value = 1.5;
    // MDCODE sets two fields, this flag and the code. Without MDCODE the flag is 0 while the code
    // still holds 99.999, so the code alone does not tell whether one was given.
    expected.missing_given = 1;
    expected.missing_code = -9.0;
    expected.print_distances = true;
    expected.print_input_config = true;
    // The count comes from the expanded list: V1-V3 gives 1, 2 and 3, V7 adds one, hence 4.
    expected.points = 4;
    expected.variables = {1, 2, 3, 7};
    expected.write_text = true;
    expected.output_matrix = 12;
    expected.max_tie_entries = 40;
    expected.min_dims = 1;
    expected.max_dims = 3;
    expected.title = "My config";
    EXPECT_EQ(minissa_options(), expected);

    // The next run starts from the defaults again.
    read_options({"Job", "M=1 TIES=LARGE PRINT=M VARS=ALL"});
    // Starting again from a default struct lets the comparison catch anything left over from the
    // first statement, such as the title or the output matrix.
    expected = MinissaOptions{};
    expected.data_matrix = 1;
    expected.ties_equal = false;
    expected.ties_large = true;
    expected.print_input_matrix = true;
    // VARS=ALL is recorded as -1 in place of a count, and the list of variables keeps its default.
    expected.points = -1;
    EXPECT_EQ(minissa_options(), expected);
}

TEST_F(MinissaOptionsTest, MissingDataCodeIsAReal) {
    read_options({"Job", "M=1 MDCODE=99.5"});
    EXPECT_EQ(minissa_options().missing_given, 1);
    EXPECT_DOUBLE_EQ(minissa_options().missing_code, 99.5);
    EXPECT_TRUE(was_printed(" Missing data value: 99.500"));

    read_options({"Job", "M=1"});
    EXPECT_EQ(minissa_options().missing_given, 0);
    EXPECT_DOUBLE_EQ(minissa_options().missing_code, 99.999);
}

TEST_F(MinissaOptionsTest, RunConditions) {
    struct Case {
        std::string statement;
        std::vector<std::string> lines;  // in this order after the heading
    };
    // A case names only the lines it is about; others may stand between them, as the distance line
    // does between the two of KMIN. MAXD=12 is cut to 10, the upper limit. The city-block case has
    // to stay last, because the check after the loop reads the options it leaves: MIND=0 is
    // printed as given but ends up stored as 1.
    const Case cases[] = {
        {"M=1 DISS",
         {"", " Missing data value: 99.999", "", " MIN dimensions = 2 MAX dimensions = 2", "",
          " The data are dissimilarities", "", " Distances are euclidean", "",
          " Coefficient for minimization is Guttmann-Lingoes", "", " Equal values are considered ties"}},
        {"M=1 KMIN", {" The data are similarities", " Coefficient for minimization is Kruskal's stress"}},
        {"M=1 TIES=LARGE CUT=5", {" Large distances are considered ties", "", " Tie value: 5.000"}},
        {"M=1 TIES=SMALL CUT=-2.5", {" Small distances are considered ties", " Tie value: -2.500"}},
        {"M=1 MONO=LOC", {"", " Using local monotonicity", "", " Missing data value: 99.999"}},
        {"CM=3 M=1", {"", " Using matrix 3 for initial configuration", " Missing data value: 99.999"}},
        {"CM=3 AM=4",
         {" Using matrix 3 for initial configuration", "", " Using matrix 4 for additional points"}},
        {"M=1 WRITE OUTM=5", {"", " Output configuration matrix number: 5", " Missing data value: 99.999"}},
        {"M=1 DISS MIND=2 MAXD=12", {" MIN dimensions = 2 MAX dimensions = 10"}},
        {"M=1 CITY MIND=0", {" MIN dimensions = 0 MAX dimensions = 2", " Distances are city block"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::size_t from = mark();
        read_options({"Job", c.statement});
        std::vector<std::string> wanted = {"           *GUTTMAN-LINGOES SMALLEST SPACE ANALYSIS"};
        wanted.insert(wanted.end(), c.lines.begin(), c.lines.end());
        EXPECT_TRUE(printed_in_order(wanted, from));
        // The tie value only with large or small ties.
        const std::vector<std::string> lines = printed_since(from);
        const bool tie_line = std::any_of(lines.begin(), lines.end(),
                                          [](const std::string& line) { return line.starts_with(" Tie value"); });
        // The TIES= cases here ask for LARGE or SMALL, so finding the keyword is enough to know
        // that the tie value is due.
        EXPECT_EQ(tie_line, c.statement.find("TIES=") != std::string::npos);
        EXPECT_FALSE(aborted());
    }
    // Automatic choice needs euclidean distances: city block runs from 1.
    EXPECT_EQ(minissa_options().min_dims, 1);
}

TEST_F(MinissaOptionsTest, RefusedOptionsEndTheCommandBeforeTheHeading) {
    struct Case {
        std::string statement;
        std::string message;
    };
    // The limits are compared after MAXD is cut to 10: MIND=11 MAXD=12 satisfies the rule as
    // typed, but becomes 11 <= 10 and is refused.
    const Case cases[] = {
        {"DISS", "No data matrix or initial configuration"},
        {"CM=1", "Additional points or data matrix required with an initial configuration matrix"},
        {"M=1 MIND=4 MAXD=3", "MIND and MAXD must satisfy 0 <= MIND <= MAXD and MAXD >= 1"},
        {"M=1 MAXD=0", "MIND and MAXD must satisfy 0 <= MIND <= MAXD and MAXD >= 1"},
        {"M=1 MIND=-1", "MIND and MAXD must satisfy 0 <= MIND <= MAXD and MAXD >= 1"},
        {"M=1 MIND=11 MAXD=12", "MIND and MAXD must satisfy 0 <= MIND <= MAXD and MAXD >= 1"},
        {"M=1 MAXTIE=-1", "MAXTIE must not be negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::size_t from = mark();
        read_options({"Job", c.statement});
        EXPECT_TRUE(aborted());
        // Cut at the page width of 80.
        EXPECT_TRUE(printed_since_has(from, (" ***** " + c.message).substr(0, 80)));
        for (const std::string& line : printed_since(from))
            EXPECT_EQ(line.find("SMALLEST SPACE"), std::string::npos) << line;
    }
}

// With the job line alone, the read for the option statement meets the end of the input. That has
// to end the command with a message instead of a run on the defaults.
TEST_F(MinissaOptionsTest, InputEndedBeforeTheStatement) {
    read_options({"Job"});
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(was_printed(" ***** No options statement"));
}

}  // namespace
}  // namespace kalv::scaling
