// DISCRIM's SCORES file: the statements for fixture I30 (coefficients from R,
// tests/e2e/discrim_complete/SOURCE.md), recode variables, signs, long
// models, and the file after the "&" header.
#include "discrim_test_fixture.h"

#include "multivariate/discrim/discrim_analysis.h"
#include "support/recode_set_writer.h"
#include "support/session_reset.h"

#include <cmath>

namespace kalv::multivariate {
namespace {

TEST(DiscrimScores, StatementsForAModel) {
    // Negative numbers stand for recode variables, so -2 becomes R2 while 3 becomes V3. The first
    // term sets R1000 and the later ones add to it. A minus sign comes with the coefficient
    // itself, and a positive one needs a "+" put before it. A case with a missing variable jumps
    // to DONE and skips the sums.
    EXPECT_EQ(discrim_score_statements(std::vector<int>{-2, 3, 7}, std::vector<double>{0.5, -1.25, 2e-5}),
              (std::vector<std::string>{"RECODE", " RECODE=1", " IF MDATA(R2,V3,V7) THEN GO TO DONE", "  R1000=0.5*R2",
                                        "  R1000=R1000-1.25*V3", "  R1000=R1000+2E-05*V7", "DONE CONTINUE",
                                        "  NAME R1000'Raw Score'", "END"}));
    // Coefficients keep 15 significant digits; tiny ones are 0.
    EXPECT_EQ(format_score_coefficient(-0.224568604397218), "-0.224568604397218");
    EXPECT_EQ(format_score_coefficient(123456789.123456789), "123456789.123457");
    EXPECT_EQ(format_score_coefficient(1e-120), "0");
    EXPECT_EQ(format_score_coefficient(-3.5e-50), "-3.5E-50");

    // Sixty variables: the MDATA test is split, no line passes 128 characters.
    std::vector<int> many;
    // Numbers from 100 to 6000 give names of four and five characters, long enough that one MDATA
    // list can't hold all sixty within the limit.
    for (int v = 1; v <= 60; ++v) many.push_back(v * 100);
    const std::vector<std::string> lines = discrim_score_statements(many, std::vector<double>(60, -0.123456789012345));
    int mdata = 0;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 128u) << line;
        if (line.starts_with(" IF MDATA(")) {
            ++mdata;
            // Each part of the split test has to be a complete statement with its own jump to
            // DONE, because a value missing in any of the parts must skip the scoring.
            EXPECT_TRUE(line.ends_with(") THEN GO TO DONE")) << line;
        }
    }
    EXPECT_GT(mdata, 1);
    // Two opening lines, the MDATA tests, one sum per variable and three closing lines. The
    // three-variable model above fits the same count: 2 + 1 + 3 + 3 = 9.
    EXPECT_EQ(lines.size(), 2u + mdata + 60u + 3u);
}

TEST_F(DiscrimTest, ScoresFileOfI30) {
    write_iris();
    // The file must be assigned before the run that writes the scores to it.
    ASSERT_EQ(core::assign_file("SCORES", path("scores.rec")), core::AssignStatus::Done);
    run({"Iris", std::string("VARS=V1-V4 ") + kIrisGroups + " SCORES"});
    ASSERT_FALSE(aborted());
    const std::vector<std::string> file = test_support::read_records(path("scores.rec"));
    const auto start = std::find(file.begin(), file.end(), "RECODE");
    ASSERT_NE(start, file.end());
    // This guards the next line, which reads the record before RECODE.
    ASSERT_GT(start - file.begin(), 0);
    EXPECT_EQ(*(start - 1), "&");
    const std::vector<std::string> statements(start, file.end());
    // Four variables give 2 + 1 + 4 + 3 = 10 statements. The check is an ASSERT because fixed
    // positions are read below.
    ASSERT_EQ(statements.size(), 10u);
    EXPECT_EQ(statements[2], " IF MDATA(V1,V2,V3,V4) THEN GO TO DONE");
    // The second prefix has no "+" since its coefficient is negative. The sign is left for
    // std::stod, which reads "-0.2824..." and stops at the "*".
    const std::string prefixes[] = {"  R1000=", "  R1000=R1000", "  R1000=R1000+", "  R1000=R1000+"};
    const double coefficients[] = {-0.224568604397218, -0.282422556558926, 0.452691524192549, 0.36630722895131};
    for (std::size_t l = 0; l < 4; ++l) {
        const std::string& line = statements[3 + l];
        SCOPED_TRACE(line);
        ASSERT_TRUE(line.starts_with(prefixes[l]));
        EXPECT_TRUE(line.ends_with("*V" + std::to_string(l + 1)));
        const double c = std::stod(line.substr(prefixes[l].size()));
        EXPECT_NEAR(c / coefficients[l], 1.0, 1e-9);
    }
    EXPECT_EQ(std::vector<std::string>(statements.end() - 3, statements.end()),
              (std::vector<std::string>{"DONE CONTINUE", "  NAME R1000'Raw Score'", "END"}));
}

TEST_F(DiscrimTest, RecodeVariableIsAnalysedFirstAndScored) {
    // Recode set 1: R2 = 2 V4. Rescaling a variable leaves Wilks' lambda as it
    // is and halves its coefficient.
    using namespace test_support;
    core::LoadedRecodeSet set;
    set.variables = {4, -2};
    set.header.temporary_count = 1;
    const int two = add_constant(set, 2.0);
    // The first instruction multiplies V4 by 2 into temporary 1, and the second assigns the
    // temporary to R2. The entries of set.variables are addressed by position, so var(1) is V4 and
    // rvar(2) is R2.
    set.instructions = {instruction(core::kRecodeMult, constant(two), var(1), temp(1), 2),
                        instruction(core::kRecodeAssi, none(), temp(1), rvar(2), 3), end_instruction()};
    // The set is stored under number 1, which R=1 in the second run refers to.
    core::store_recode_set(1, serialise_recode_set(set));
    write_iris();

    run({"Iris", std::string("VARS=V1,V3,V4 ") + kIrisGroups});
    ASSERT_FALSE(aborted());
    std::string plain;
    // The whole Wilks line is kept as text, so that the second run can be compared on lambda, F
    // and probability at once.
    for (const std::string& line : printed())
        if (line.starts_with(" Wilks' Lambda")) plain = line;
    ASSERT_FALSE(plain.empty());
    // V4 is third in the list V1, V3, V4, hence index 2. The value must be saved now, because the
    // next run replaces the module data.
    const double v4 = discrim_module_data().FirstFunction[2];

    ASSERT_EQ(core::assign_file("SCORES", path("scores.rec")), core::AssignStatus::Done);
    const std::size_t from = mark();
    run({"Iris", std::string("VARS=V3,V1,R2 R=1 SCORES ") + kIrisGroups});
    ASSERT_FALSE(aborted());
    // The variables were typed as V3,V1,R2. Ascending order puts -2 in front, so R2 leads the
    // analysis and the scores.
    EXPECT_EQ(std::vector<int>(discrim_module_data().VariableList.begin(), discrim_module_data().VariableList.begin() + 3),
              (std::vector<int>{-2, 1, 3}));
    EXPECT_TRUE(printed_since_has(from, plain)) << plain;
    // The function itself is unchanged: c * V4 equals (c / 2) * (2 * V4). The tolerance is scaled
    // by the coefficient's size.
    EXPECT_NEAR(discrim_module_data().FirstFunction[0], v4 / 2, 1e-9 * std::abs(v4));

    const std::vector<std::string> file = test_support::read_records(path("scores.rec"));
    const auto start = std::find(file.begin(), file.end(), "RECODE");
    ASSERT_NE(start, file.end());
    // Makes sure that the records read at start + 2 and start + 3 exist.
    ASSERT_GE(file.end() - start, 5);
    EXPECT_EQ(*(start + 2), " IF MDATA(R2,V1,V3) THEN GO TO DONE");
    EXPECT_TRUE((start + 3)->starts_with("  R1000=")) << *(start + 3);
    EXPECT_TRUE((start + 3)->ends_with("*R2")) << *(start + 3);
}

}  // namespace
}  // namespace kalv::multivariate
