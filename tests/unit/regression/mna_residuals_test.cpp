// MNA's residual file: the statements behind the provenance header on
// fixture R (12 cases: V1 codes 1, 2; V5 = 1 with V1 = 1, 1, 1, 2, V5 = 2
// and V5 = 3 each with V1 = 2, 2, 2, 2), the dependent's reject line and
// the label limit.
#include "mna_test_fixture.h"

#include "core/files/logical_files.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_set.h"
#include "support/recode_set_writer.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kalv::regression {
namespace {

// Checks the recode statements that MNA writes for computing residuals, by running the command on
// 12 small cases and comparing the file's records as text. SetUp must put the dictionary, the data
// and the file assignment in place before run() executes the command; statements() then reads the
// file back without its header. The label limit is tested without a run, on counts set straight
// into the shared state.
class MnaResidualsTest : public MnaTest {
protected:
    void SetUp() override {
        MnaTest::SetUp();
        write_dictionary_records({
            variable_record(core::TestVariable(1, 'C', 1, 5, 0, 9, 1600000000, "PARTY")),
            variable_record(core::TestVariable(5, 'C', 6, 5, 0, 1500000000, 1600000000, "GROUP")),
        });
        std::vector<std::string> lines;
        // V1 = 1 holds for 3 of the 12 cases (0.25), and for 0.75, 0 and 0 of the groups V5 = 1, 2
        // and 3, so its coefficients are exactly 0.5, -0.25 and -0.25.
        const int rows[12][2] = {{1, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 2}, {2, 2},
                                 {2, 2}, {2, 2}, {2, 3}, {2, 3}, {2, 3}, {2, 3}};
        for (const auto& row : rows) {
            char line[16];
            std::snprintf(line, sizeof line, "%5d%5d", row[0], row[1]);
            lines.emplace_back(line);
        }
        write_text_data(lines);
        ASSERT_EQ(core::assign_file("RESIDUAL", path("residuals.rec")), core::AssignStatus::Done);
    }
    // The records from "RECODE" on.
    std::vector<std::string> statements() const {
        const std::vector<std::string> all = test_support::read_records(path("residuals.rec"));
        // The whole record must match, so " RECODE=1" is not taken for the start; a file without
        // the word gives an empty vector.
        const auto first = std::find(all.begin(), all.end(), "RECODE");
        return {first, all.end()};
    }
};

TEST_F(MnaResidualsTest, EachPredictorSubtractsOnceAndJumps) {
    run({"Residuals", "DEPV=1 VARS=V5 RESIDUALS"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> all = test_support::read_records(path("residuals.rec"));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[1], "&RESIDUALS FROM:");
    // A case with V1 = 1 and V5 = 1 gets 0.75 - 0.5 = 0.25, which is 1 less its group's share of
    // 0.75. A negative coefficient keeps its sign after the minus, hence "--". ELSE REJECT can
    // stand only on the last code, as earlier matches have jumped away by then.
    EXPECT_EQ(statements(), (std::vector<std::string>{
                                "RECODE",
                                " RECODE=1",
                                "     IF TRUNC(V1) EQ 1 THEN R10001=0.75 ELSE R10001=-0.25",
                                "     IF TRUNC(V5) EQ 1 THEN R10001=R10001-0.5 AND GO TO L1",
                                "     IF TRUNC(V5) EQ 2 THEN R10001=R10001--0.25 AND GO TO L1",
                                "     IF TRUNC(V5) EQ 3 THEN R10001=R10001--0.25 ELSE REJECT",
                                "L1   IF TRUNC(V1) EQ 2 THEN R10002=0.25 ELSE R10002=-0.75",
                                "     IF TRUNC(V5) EQ 1 THEN R10002=R10002--0.5 AND GO TO L2",
                                "     IF TRUNC(V5) EQ 2 THEN R10002=R10002-0.25 AND GO TO L2",
                                "     IF TRUNC(V5) EQ 3 THEN R10002=R10002-0.25 ELSE REJECT",
                                "L2   CONTINUE",
                                "END",
                            }));
}

TEST_F(MnaResidualsTest, DeletedDependentCodesAreRejectedFirst) {
    run({"Residuals", "DEPV=1 VARS=V5 RESIDUALS DDELETE=MD1"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> lines = statements();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "     IF TRUNC(V1) EQ MD1(V1) THEN REJECT");

    // The statement file is closed so that the next run can open its own, and the old residuals go
    // so that the last check reads only new output.
    core::close_statement_unit(core::kMainRunfileUnit);
    std::filesystem::remove(path("residuals.rec"));
    ASSERT_EQ(core::assign_file("RESIDUAL", path("residuals.rec")), core::AssignStatus::Done);
    run({"Residuals", "DEPV=1 VARS=V5 RESIDUALS DDELETE=(MD1,MD2)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(statements()[2], "     IF TRUNC(V1) EQ MD1(V1) OR TRUNC(V1) GE MD2(V1) THEN REJECT");
}

TEST_F(MnaResidualsTest, ARecodePredictorIsWrittenAsRecodeVariable) {
    // Recode set 1: R6 = V5 + 0.
    using namespace test_support;
    core::LoadedRecodeSet set;
    // var(1) and rvar(2) below count from 1 in this list, where the negative entry stands for R6.
    set.variables = {5, -6};
    const int zero = add_constant(set, 0.0);
    set.instructions = {instruction(core::kRecodeAdd, constant(zero), var(1), rvar(2), 2), end_instruction()};
    core::store_recode_set(1, serialise_recode_set(set));
    run({"Recoded", "DEPV=1 VARS=R6 RECODE=1 RESIDUALS"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> lines = statements();
    ASSERT_EQ(lines.size(), 12u);
    // R6 carries V5's codes unchanged, so the coefficients equal those of the first test.
    EXPECT_EQ(lines[3], "     IF TRUNC(R6) EQ 1 THEN R10001=R10001-0.5 AND GO TO L1");
    EXPECT_EQ(lines[9], "     IF TRUNC(R6) EQ 3 THEN R10002=R10002-0.25 ELSE REJECT");
}

TEST_F(MnaResidualsTest, TooManyLabelsWriteNothing) {
    // A file from before stays as it was.
    write_file("residuals.rec", "old\r\n");
    // Each pair of dependent code and predictor takes a label, so 500 x 2 = 1000 is one past the
    // limit.
    state().DependentCodeCount = 500;
    state().PredictorCount = 2;
    std::string refusal;
    EXPECT_TRUE(mna_residual_statements(refusal).empty());
    EXPECT_EQ(refusal, "Residual file not written: more than 999 labels needed");
    testing::internal::CaptureStderr();
    write_mna_residual_recodes();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    // The old record survives only if the limit is checked before the file is opened for writing.
    EXPECT_EQ(contents("residuals.rec"), "old\r\n");
}

}  // namespace
}  // namespace kalv::regression
