// MCA's residual file: the statements after the provenance header, for
// several predictors, one predictor, deletions and a recode dependent.
#include "mca_test_fixture.h"

#include "core/cases/unit_sets.h"
#include "core/files/file_assignment.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kalv::regression {
namespace {

// Each test has the command write, or the code build, the recode statements that compute a
// predicted value in R10000 and the residual in R10001, and compares them as text.
class McaResidualsTest : public McaTest {
protected:
    // The file's statements after its header (the lines from "RECODE").
    std::vector<std::string> statements() const {
        // Reading starts at the first "RECODE" that is directly followed by a line end, so "
        // RECODE=1" does not match. Each line is returned without its CR LF. The list is empty if
        // there is no such line, and text after the last line end is left out.
        const std::string text = test_support::read_file(path("residuals.rec"));
        std::vector<std::string> lines;
        std::size_t start = text.find("RECODE\r\n");
        for (std::size_t end; start != std::string::npos && (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // The file has to be assigned before the run that writes it. An ASSERT that fails here leaves
    // only this helper, not the test that called it, so the test goes on to its own checks.
    void run_with_file(const std::string& statement) {
        ASSERT_EQ(core::assign_file("RESIDUAL", path("residuals.rec")), core::AssignStatus::Done);
        run({"Residuals", statement});
        ASSERT_FALSE(core::aborted()) << statement;
    }
};

TEST_F(McaResidualsTest, TwoPredictors) {
    write_fixture();
    run_with_file("DEPV=1 VARS=V2,V3 TEST=CUTOFF CRIT=1E-10 RESIDUALS");
    // The statements start from the grand mean and add one coefficient per predictor. A case in
    // group 1 with sex 0 gets 18.71875 - 5.08348214 - 1.50669643 = 12.12857143 as its prediction.
    // Codes outside 0 to 31 are rejected, each predictor's tests coming before its own terms.
    EXPECT_EQ(statements(), (std::vector<std::string>{
                                "RECODE",
                                " RECODE=1",
                                " IF MDATA(V1) THEN REJECT",
                                " R10000=18.71875",
                                " IF TRUNC(V2) GT 31 THEN REJECT",
                                " IF TRUNC(V2) LT 0 THEN REJECT",
                                " IF TRUNC(V2) EQ 1 THEN R10000=R10000-5.08348214",
                                " IF TRUNC(V2) EQ 2 THEN R10000=R10000-0.619196429",
                                " IF TRUNC(V2) EQ 3 THEN R10000=R10000+4.75223214",
                                " IF TRUNC(V3) GT 31 THEN REJECT",
                                " IF TRUNC(V3) LT 0 THEN REJECT",
                                " IF TRUNC(V3) EQ 0 THEN R10000=R10000-1.50669643",
                                " IF TRUNC(V3) EQ 1 THEN R10000=R10000+1.171875",
                                " R10001=V1-R10000",
                                " NAME R10000'PREDICTED VALUE',R10001'RESIDUAL VALUE'",
                                "END",
                            }));
    // The header that statements() skips is checked on the raw text.
    const std::string text = test_support::read_file(path("residuals.rec"));
    EXPECT_TRUE(text.starts_with("&")) << text;
    EXPECT_NE(text.find("RESIDUALS FROM:"), std::string::npos) << text;
}

// One predictor: the categories' effects on the grand mean, no range tests.
TEST_F(McaResidualsTest, OnePredictor) {
    write_fixture();
    run_with_file("DEPV=1 VARS=V2 RESIDUALS");
    // The effect is the category mean less the grand mean, so the prediction is the category mean
    // itself: 18.71875 - 5.51875 = 13.2 for group 1.
    EXPECT_EQ(statements(), (std::vector<std::string>{
                                "RECODE",
                                " RECODE=1",
                                " IF MDATA(V1) THEN REJECT",
                                " R10000=18.71875",
                                " IF TRUNC(V2) EQ 1 THEN R10000=R10000-5.51875",
                                " IF TRUNC(V2) EQ 2 THEN R10000=R10000-0.51875",
                                " IF TRUNC(V2) EQ 3 THEN R10000=R10000+5.03125",
                                " R10001=V1-R10000",
                                " NAME R10000'PREDICTED VALUE',R10001'RESIDUAL VALUE'",
                                "END",
                            }));
}

// The cases DEL= deleted are rejected too, after each predictor's range tests.
TEST_F(McaResidualsTest, DeletionRejects) {
    // group_codes holds the two missing data codes of V2, MD1 and then MD2, and reject is the one
    // line the deletion must add.
    struct Case {
        std::string deletion;
        std::pair<int, int> group_codes;
        std::string reject;
    };
    // The direction of the MD2 test depends on its value: with 8 the codes from MD2 upwards are
    // rejected (GE), with 0 those from MD2 downwards (LE). MD1 is tested for equality only.
    const Case cases[] = {
        {"DEL=(MD1,MD2)", {9, 8}, " IF TRUNC(V2) EQ MD1(V2) OR TRUNC(V2) GE MD2(V2) THEN REJECT"},
        {"DEL=MD1", {9, 8}, " IF TRUNC(V2) EQ MD1(V2) THEN REJECT"},
        {"DEL=MD2", {9, 8}, " IF TRUNC(V2) GE MD2(V2) THEN REJECT"},
        {"DEL=MD2", {9, 0}, " IF TRUNC(V2) LE MD2(V2) THEN REJECT"},
    };
    for (const Case& c : cases) {
        // The codes are given in variable order, so only the second pair changes from case to
        // case.
        write_fixture(kFixtureC, {kScoreCodes, c.group_codes, kBlank, kBlank});
        // The sex codes 0 fall under an MD2 of 0 too; only the group's test is looked at.
        run_with_file("DEPV=1 VARS=V2,V3 RESIDUALS " + c.deletion);
        const std::vector<std::string> lines = statements();
        // The list must reach index 6 before it is indexed. Four general lines come first, then
        // the two range tests of V2 at 4 and 5, and the deletion test at 6.
        ASSERT_GE(lines.size(), 7u) << c.deletion;
        EXPECT_EQ(lines[4], " IF TRUNC(V2) GT 31 THEN REJECT") << c.deletion;
        EXPECT_EQ(lines[5], " IF TRUNC(V2) LT 0 THEN REJECT") << c.deletion;
        EXPECT_EQ(lines[6], c.reject) << c.deletion;
        core::close_statement_unit(core::kMainRunfileUnit);
        // The old file is removed so that the next case can only read statements from its own run.
        std::filesystem::remove(path("residuals.rec"));
    }
}

TEST_F(McaResidualsTest, ARecodeDependentNamesItsR) {
    write_fixture();
    read({"Title", "DEPV=1 VARS=V2,V3"});
    ASSERT_FALSE(core::aborted());
    // The steps of the command are called one by one, each building on the one before, so that the
    // variable table can be changed between the iteration and the writing of the statements.
    accumulate_mca_data();
    build_mca_tables();
    iterate_mca_coefficients();
    ASSERT_FALSE(core::aborted());
    // A negative number marks a recode result, so -7 is written as R7. It is set only now, after
    // the data were read as V1, and the coefficients therefore stay those of the fixture.
    core::unit_set(state().UnitSet).variables.entry(state().DependentVariable).number = -7;
    const std::vector<std::string> lines = mca_residual_statements();
    EXPECT_EQ(lines[2], " IF MDATA(R7) THEN REJECT");
    // The last two lines are the NAME statement and END, so the residual is the third from the
    // end.
    EXPECT_EQ(lines[lines.size() - 3], " R10001=R7-R10000");
}

}  // namespace
}  // namespace kalv::regression
