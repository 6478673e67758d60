// FACTOR_ANALYSIS's statements: what each analysis statement stores, the
// general statement's request to the correlation engine, and the refusals.
#include "factor_test_fixture.h"

#include "core/shared_text.h"

#include <gtest/gtest.h>

namespace kalv::factor {
namespace {

// Checks how the statements are read, mostly without running an analysis. open_run_file supplies
// the lines, read_factor_analysis_options turns them into module data with one record per
// analysis, and the tests compare those fields with the statement. When the input is data, the
// reading also sends one request to the correlation engine for all analyses together, which is
// checked through the shared message text and the listing. Only the refused statements go through
// the whole command.
class FactorOptionsTest : public FactorCommandTest {
protected:
    // The record stored for one analysis statement after a general line.
    FactorAnalysisSpec stored(const std::string& statement) {
        open_run_file({"Options", "", statement});
        read_factor_analysis_options();
        // The checks here are EXPECT and not ASSERT because a fatal assertion can only stand in a
        // function that returns void.
        EXPECT_FALSE(core::aborted()) << statement;
        const FactorModuleData& data = factor_module_data();
        EXPECT_EQ(data.specs.size(), 1u) << statement;
        // After a failed reading there may be no record; a default one lets the caller's checks
        // fail instead of reading from an empty list.
        return data.specs.empty() ? FactorAnalysisSpec{} : data.specs.front();
    }
};

TEST_F(FactorOptionsTest, StoredRecords) {
    {
        SCOPED_TRACE("oblimin defaults and gamma");
        // A negative gamma is replaced by the default 0.5, while 0 is a value of its own and is
        // kept.
        for (const auto& [statement, gamma] : std::vector<std::pair<std::string, double>>{
                 {"VARS=V1-V4 OBLIMIN=(GAMMA=-1)", 0.5}, {"VARS=V1-V4 OBLIMIN=(GAMMA=0)", 0.0},
                 {"VARS=V1-V4 OBLIMIN", 0.5}}) {
            // stored expects exactly one record, so each statement starts from a restart.
            restart();
            const FactorAnalysisSpec spec = stored(statement);
            EXPECT_TRUE(spec.oblimin_requested);
            EXPECT_EQ(spec.oblimin_gamma, gamma) << statement;
            EXPECT_EQ(spec.oblimin_convergence, 0.05);
            EXPECT_EQ(spec.oblimin_tolerance, 0.0001);
            EXPECT_EQ(spec.oblimin_max_cycles, 100);
            EXPECT_EQ(spec.oblimin_no_change_cycles, 3);
            EXPECT_TRUE(spec.oblimin_normalize);
        }
    }
    {
        restart();
        const FactorAnalysisSpec spec = stored("VARS=V1-V4 VARIMAX");
        EXPECT_TRUE(spec.varimax_requested);
        EXPECT_EQ(spec.varimax_min_angle, 0.00116);
        EXPECT_EQ(spec.varimax_convergence, 0.0000001);
        EXPECT_EQ(spec.varimax_max_cycles, 50);
        EXPECT_EQ(spec.varimax_no_change_cycles, 3);
        EXPECT_FALSE(spec.oblimin_requested);
    }
    {
        restart();
        const FactorAnalysisSpec spec = stored("VARS=V1-V4 COMM=(SMR,CONV=0)");
        EXPECT_EQ(spec.communality_start, 1);
        // A criterion of 0 is not stored; the default 0.005 takes its place.
        EXPECT_EQ(spec.communality_convergence, 0.005);
    }
    {
        // Estimates belong to the variables in ascending order, not VARS= order.
        restart();
        const FactorAnalysisSpec spec = stored("VARS=V5,V2 COMM=(SMR,ESTI=(.3,.9))");
        // ESTI prevails over SMR when both are given: the start is 2, where SMR alone gives 1.
        EXPECT_EQ(spec.communality_start, 2);
        EXPECT_EQ(spec.estimates, (std::vector<double>{0.3, 0.9}));
        // The analysis keeps its variables as typed, 5 then 2, while the module's list is sorted.
        // The estimate 0.3 therefore belongs to V2 and 0.9 to V5.
        EXPECT_EQ(spec.analysis_variable_list, (std::vector<int>{5, 2}));
        EXPECT_EQ(factor_module_data().variable_list, (std::vector<int>{2, 5}));
        // Values beyond one per variable are ignored.
        restart();
        EXPECT_EQ(stored("VARS=V5,V2 COMM=(ESTI=(.3,.9,.5))").estimates, (std::vector<double>{0.3, 0.9}));
    }
    {
        restart();
        const FactorAnalysisSpec spec = stored("VARS=V1-V4 MINV=60 KAISER");
        // MINV= switches Kaiser's criterion off even though KAISER is given, so one rule alone
        // sets the number of factors.
        EXPECT_FALSE(spec.kaiser_criterion);
        EXPECT_EQ(spec.min_percent_variance, 60.0);
    }
    {
        restart();
        // MAXF=0 sets no limit of its own: the number of variables, 4, is stored.
        EXPECT_EQ(stored("VARS=V1-V4 MAXF=0").max_factors, 4);
        restart();
        EXPECT_EQ(stored("VARS=V1-V4 MAXF=3 KAISER").max_factors, 3);
    }
    {
        restart();
        // Unlike CONV=0 and MAXF=0, a 0 is stored here as given.
        EXPECT_EQ(stored("VARS=V1-V4 DIAG=MAXC=0").eigen_max_cycles, 0);
        restart();
        EXPECT_EQ(stored("VARS=V1-V4 DIAG=MAXC=1").eigen_max_cycles, 1);
    }
    {
        restart();
        const FactorAnalysisSpec spec = stored("VARS=V1-V4 COMM=(SMR,CONV=0.001,MAXC=25,HSQ)");
        EXPECT_EQ(spec.communality_start, 1);
        EXPECT_EQ(spec.communality_convergence, 0.001);
        EXPECT_EQ(spec.communality_max_cycles, 25);
        EXPECT_EQ(spec.allow_zero_communality, 1);
    }
    {
        restart();
        // The same keywords occur at several levels, and the parentheses decide whose they are:
        // M=8, WRITE and 'Rotated' go to VARIMAX, while WRITE and 'First' after FMATRIX=7 go to
        // the unrotated factors. OBLIMIN names a matrix but no WRITE of its own, so its flag must
        // stay false.
        const FactorAnalysisSpec spec =
            stored("VARS=V1-V5 VARIMAX=(M=8,WRITE,SCORES=201,RAW,NCYCLE=1,MAXCYCLE=0,TITLE='Rotated') "
                   "OBLIMIN=(M=9,RAW,MINROOT=2,TOL=0.01) FMATRIX=7 WRITE SCORES=101 TITLE='First'");
        EXPECT_EQ(spec.varimax_matrix_number, 8);
        EXPECT_TRUE(spec.varimax_matrix_write);
        EXPECT_EQ(spec.varimax_scores_first, 201);
        EXPECT_FALSE(spec.varimax_normalize);
        EXPECT_EQ(spec.varimax_no_change_cycles, 1);
        EXPECT_EQ(spec.varimax_max_cycles, 0);
        // Titles are padded with blanks to 100 characters, hence the blank after the word.
        EXPECT_EQ(spec.varimax_title.substr(0, 8), "Rotated ");
        EXPECT_EQ(spec.varimax_title.size(), 100u);
        EXPECT_EQ(spec.oblimin_matrix_number, 9);
        EXPECT_FALSE(spec.oblimin_matrix_write);
        EXPECT_FALSE(spec.oblimin_normalize);
        EXPECT_EQ(spec.oblimin_min_root, 2.0);
        EXPECT_EQ(spec.oblimin_tolerance, 0.01);
        EXPECT_EQ(spec.factor_matrix_number, 7);
        EXPECT_TRUE(spec.factor_matrix_write);
        EXPECT_EQ(spec.factor_scores_first, 101);
        EXPECT_EQ(spec.analysis_title.substr(0, 6), "First ");
    }
}

TEST_F(FactorOptionsTest, MatrixInputDropsWeightAndDataWords) {
    open_run_file({"From a matrix", "M=3 WT=V7 P=(XP,MO,COR)", "VARS=V1-V3"});
    read_factor_analysis_options();
    ASSERT_FALSE(core::aborted());
    const FactorModuleData& data = factor_module_data();
    EXPECT_EQ(data.matrix_number, 3);
    // A weight, XP and MO need the data themselves, so they are dropped without an error when a
    // matrix is read. COR stays, since the matrix supplies the correlations.
    EXPECT_EQ(data.weight_variable, 0);
    EXPECT_FALSE(data.print_flags[kPrintXp]);
    EXPECT_FALSE(data.print_flags[kPrintMo]);
    EXPECT_TRUE(data.print_flags[kPrintCor]);
    EXPECT_FALSE(printed_containing("Missing-data option"));
}

TEST_F(FactorOptionsTest, OneRequestForTheUnionOfTheAnalyses) {
    open_run_file({"Two analyses", "P=(U,PAIR)", "VARS=V1-V3", "VARS=V3-V5"});
    read_factor_analysis_options();
    ASSERT_FALSE(core::aborted());
    // The request starts with the matrix number 999, the deletion option and the number of
    // variables. V3 stands in both analyses but counts once, which gives 5. The last two flags are
    // T under P=(U,PAIR) and F in the request without P= below.
    EXPECT_EQ(core::shared_text().MessageText.substr(0, 26), " 999   1   5   0   0FFFFTT");
    EXPECT_EQ(factor_module_data().variable_list, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(factor_module_data().matrix_number, 999);
    EXPECT_TRUE(was_printed(" Missing-data option: PAIR-WISE deletion"));
    // The engine runs while the options are read, so its statistics are in the listing before an
    // analysis starts.
    EXPECT_TRUE(printed_containing("Variable       N"));
    EXPECT_TRUE(printed_containing("PAIRED STATISTICS"));
    EXPECT_FALSE(was_printed(" CORRELATIONS"));

    restart();
    open_run_file({"Case-wise", "DEL=CASE", "VARS=V1-V3"});
    read_factor_analysis_options();
    ASSERT_FALSE(core::aborted());
    // DEL=CASE turns the second field from 1 to 2, and the third now counts three variables.
    EXPECT_EQ(core::shared_text().MessageText.substr(0, 26), " 999   2   3   0   0FFFFFF");
    EXPECT_TRUE(was_printed(" Missing-data option: CASE-WISE deletion"));
}

TEST_F(FactorOptionsTest, RefusedStatements) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> messages;
        std::string error = "";  // what the unanswered prompt tells standard error
    };
    // VARS=ALL gets the same message as a missing VARS=. Too few estimates are refused, whereas
    // surplus ones are ignored. MAXC is known inside COMM= and DIAG= but not on the statement's
    // own level. In each case no analysis is left, which aborts the run.
    const Case cases[] = {
        {{"Title only"}, {" ***** Options statement missing", " ***** No valid analysis requested"}},
        {{"General only", "P=U"}, {" ***** No valid analysis requested"}},
        {{"All", "", "VARS=ALL"}, {" ***** Need to specify VARS keyword", " ***** No valid analysis requested"}},
        {{"None", "", "KAISER"}, {" ***** Need to specify VARS keyword", " ***** No valid analysis requested"}},
        {{"Twice", "", "VARS=V1,V1,V2"}, {" ***** Duplicate variable in list.", " ***** No valid analysis requested"}},
        {{"Estimates", "", "VARS=V1-V5 COMM=(ESTI=(.5,.6))"},
         {" ***** Need one ESTI value per variable", " ***** No valid analysis requested"}},
        {{"Scoped keyword", "", "VARS=V1-V5 MAXC=5"}, {" ***** No valid analysis requested"},
         "MAXC is not a valid keyword"},
    };
    for (const Case& c : cases) {
        restart();
        std::vector<std::string> lines = c.lines;
        lines.push_back("END");
        ::testing::internal::CaptureStderr();
        run(lines);
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(core::aborted()) << c.lines.front();
        EXPECT_TRUE(printed_in_order(c.messages)) << c.lines.front();
        // This line is printed once a matrix is taken up, so its absence shows that the refusal
        // came first.
        EXPECT_FALSE(printed_containing("Using matrix")) << c.lines.front();
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kalv::factor
