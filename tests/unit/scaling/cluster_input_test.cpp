// The routes of CLUSTER's input: measurements, a dissimilarity matrix as a
// lower triangle or as a full square, and raw data through the correlation
// engine.
#include "cluster_test_fixture.h"

#include <cmath>

namespace kalv::scaling {
namespace {

// Runs CLUSTER on matrices and on raw data and compares the listings it prints. The ten objects'
// distances are computed here and written out as a matrix file, so the command's own distances can
// be checked against the same values read as input. The fixture's runner closes the run file,
// resets the status, writes a file if one is given and runs one statement. It returns the printed
// dissimilarity matrix and, on request, the whole listing, in which the tests look for messages.
double distance(std::size_t i, std::size_t j) {
    return std::hypot(kTenObjects[i].first - kTenObjects[j].first, kTenObjects[i].second - kTenObjects[j].second);
}

// Fixture O's Euclidean distances as matrix `number`, a lower triangle or full.
std::vector<std::string> distances_file(int number, bool full) {
    std::vector<std::string> lines = {"MATRIX," + std::to_string(number), "TITLE,TEN OBJECTS"};
    std::string names = "NAMES";
    for (std::size_t i = 1; i <= kTenObjects.size(); ++i) names += ",V" + std::to_string(i) + " X" + std::to_string(i);
    lines.push_back(names);
    for (std::size_t i = 0; i < kTenObjects.size(); ++i) {
        char label[48];
        std::snprintf(label, sizeof label, "V%zu P%02zu", i + 1, i + 1);
        std::string line = label;
        // In a triangle row i has i + 1 values, its own diagonal zero last; in a square each row
        // has ten.
        for (std::size_t j = 0; j < (full ? kTenObjects.size() : i + 1); ++j) {
            char value[32];
            // Seventeen significant digits bring a double back exactly, so the matrix read in
            // holds the computed distances unrounded.
            std::snprintf(value, sizeof value, ",%.17g", distance(i, j));
            line += value;
        }
        lines.push_back(line);
    }
    return lines;
}

class ClusterInputTest : public ClusterTest {
protected:
    std::vector<std::string> run_and_take(const std::vector<std::string>& file, const std::string& statement,
                                          std::vector<std::string>* listing = nullptr) {
        // A test runs several statements, and an abort left by one of them must not be taken for
        // the result of the next.
        core::close_statement_unit(core::kMainRunfileUnit);
        core::run_status() = core::RunStatus{};
        // An empty file list means raw data: no matrix is written, and the statement has no
        // MATRIX=.
        if (!file.empty()) matrix_file(file);
        const std::size_t from = mark();
        run({"Input", statement});
        if (listing != nullptr) *listing = printed_since(from);
        // Eleven lines are the column heading and ten rows, so element i is the row of object i.
        return lines_after(" DISSIMILARITY MATRIX", 11, from);
    }
};

TEST_F(ClusterInputTest, DissimilaritiesFromMeasurementsTriangleOrSquareAgree) {
    const std::vector<std::string> measured =
        run_and_take(ten_objects_file(), "MATRIX=1 TYPE=PAM PRINT=DISS VARS=V1,V2");
    ASSERT_EQ(measured.size(), 11u);
    // Nine values end at the diagonal. The third, 9.22, is the distance between objects 3 and 9.
    EXPECT_EQ(measured[9], " P09  8.84  8.31  9.22  6.44  6.26  7.50  0.92  1.78  0.00");
    EXPECT_EQ(run_and_take(distances_file(51, false), "MATRIX=51 DISS TYPE=PAM PRINT=DISS VARS=V1-V10"),
              measured);
    EXPECT_EQ(run_and_take(distances_file(52, true), "MATRIX=52 DISS TYPE=PAM PRINT=DISS VARS=V1-V10"),
              measured);
    // Without VARS= every row.
    EXPECT_EQ(run_and_take(distances_file(53, true), "MATRIX=53 DISS TYPE=PAM PRINT=DISS"), measured);
}

TEST_F(ClusterInputTest, DissimilarityMatrixChecks) {
    // Measurements read as dissimilarities: ten rows by two columns.
    std::vector<std::string> listing;
    run_and_take(ten_objects_file(), "MATRIX=1 DISS TYPE=PAM", &listing);
    EXPECT_TRUE(aborted());
    EXPECT_NE(std::find(listing.begin(), listing.end(), " ***** Matrix 1 is not square"), listing.end());
    // The method's heading is absent, so the check stopped the run before the description was
    // printed.
    EXPECT_EQ(std::find(listing.begin(), listing.end(), " Partition around medoids"), listing.end());

    // A square whose columns are other variables than its rows.
    run_and_take({"MATRIX,54", "NAMES,V1 A,V2 B", "V1 A,0,1", "V3 C,1,0"}, "MATRIX=54 DISS TYPE=PAM", &listing);
    EXPECT_NE(std::find(listing.begin(), listing.end(), " ***** Matrix 54 is not square"), listing.end());

    // One negative element is a warning only.
    run_and_take({"MATRIX,55", "NAMES,V1 A,V2 B,V3 C", "V1 A,0", "V2 B,2,0", "V3 C,-1,3,0"},
                 "MATRIX=55 DISS TYPE=PAM", &listing);
    // The search result is dereferenced below, so a missing warning has to end the test here.
    const auto warning = std::find(listing.begin(), listing.end(), " ***** Dissimilarity matrix has negative elements");
    ASSERT_NE(warning, listing.end());
    EXPECT_EQ(*(warning - 1), "");
    EXPECT_EQ(*(warning - 2), "");
    // Searching from the warning onwards shows that clustering went on after it.
    EXPECT_NE(std::find(warning, listing.end(), " Number of representative objects: 2"), listing.end());
}

TEST_F(ClusterInputTest, RawDataAreClusteredByTheirCorrelations) {
    write_fixture_r();
    std::vector<std::string> listed;
    run_and_take({}, "TYPE=PAM MINC=2 MAXC=2 VARS=V1-V6 PRINT=MAT", &listed);
    EXPECT_NE(std::find(listed.begin(), listed.end(), " Missing-data option: PAIR-WISE deletion"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(),
                        " The input matrix consists of similarities with 6 variables and 6 objects"),
              listed.end());
    // cor() of the data (SOURCE.md of the end-to-end case).
    EXPECT_EQ(row(" Item 1", mark() - listed.size()),
              (std::vector<std::string>{"1.00", "0.89", "0.92", "-0.91", "0.88", "-0.93"}));
    // The current mark less the length of the listing is where this run began. The first value,
    // -0.91, mirrors the fourth of item 1.
    EXPECT_EQ(row(" Item 4", mark() - listed.size()),
              (std::vector<std::string>{"-0.91", "-0.75", "-0.87", "1.00", "-0.98", "0.93"}));
    EXPECT_NE(std::find(listed.begin(), listed.end(), " Final average distance = 0.150"), listed.end());

    // Without VARS=, and with DISS, which correlations cannot be, the same.
    for (const std::string statement : {"TYPE=PAM MINC=2 MAXC=2 PRINT=MAT", "TYPE=PAM MINC=2 MAXC=2 DISS PRINT=MAT"}) {
        SCOPED_TRACE(statement);
        free_both_sets();
        std::vector<std::string> again;
        run_and_take({}, statement, &again);
        // Whole listings are compared, so DISS may not even change the line that calls the input
        // similarities.
        EXPECT_EQ(again, listed);
    }
}

}  // namespace
}  // namespace kalv::scaling
