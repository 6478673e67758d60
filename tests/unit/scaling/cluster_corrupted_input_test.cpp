// Damaged or degenerate matrices end the command cleanly (this test also runs
// under the sanitizer build).
#include "cluster_test_fixture.h"

namespace kalv::scaling {
namespace {

class ClusterCorruptedInputTest : public ClusterTest {};

TEST_F(ClusterCorruptedInputTest, DamagedMatricesEndTheCommandCleanly) {
    enum Outcome { kAborts, kClusters, kEither };  // kEither: up to a method still to come
    struct Case {
        std::vector<std::string> file;  // after its MATRIX line
        std::string statement;          // after MATRIX=n
        Outcome outcome;
    };
    const Case cases[] = {
        {{"NAMES,V1 X,V2 Y"}, "TYPE=PAM PRINT=(MAT,DISS)", kAborts},  // no rows
        {{"NAMES,V1 X,V2 Y", "V1 A,1"}, "TYPE=PAM PRINT=(MAT,DISS)", kAborts},  // a short row
        {{"NAMES,V1 X", "V1 A,1", "V2 B,2,3,4,5"}, "TYPE=PAM PRINT=DISS", kClusters},  // a long row: the rest is ignored
        {{"NAMES,V1 X,V2 Y", "V1 A,1,2", "V2 B,x,3"}, "TYPE=PAM", kAborts},  // not a number
        {{"NAMES,V1 X,V1 Y", "V1 A,1,2", "V1 B,2,3"}, "TYPE=FUZZ PRINT=DISS", kEither},  // repeated numbers
        {{"NAMES,V1 A,V2 B", "V1 A,0", "V2 B,1,0"}, "DISS TYPE=PAM VARS=V1-V3", kAborts},  // a row not there
        {{"NAMES,V1 A,V2 B", "V1 A,0", "V2 B,1E400,0"}, "DISS TYPE=PAM PRINT=DISS", kAborts},  // out of range
        {{"NAMES,V1 A,V2 B", "V1 A,1", "V2 B,0.5,1"}, "TYPE=MAX SQ ABS MAXP PRINT=MAT", kEither},
        {{"NAMES,V1 A,V2 B", "V1 A,1,0.5"}, "TYPE=MAX PRINT=MAT", kAborts},  // one row of two
        {{"NAMES,V1 X", "V1 A,1", "V2 B,1", "V3 C,1"}, "TYPE=PAM STAND PRINT=STAN", kAborts},  // constant
        {{"NAMES,V1 X,V2 Y", "V1 A,99.999,99.999"}, "TYPE=PAM", kAborts},  // nothing present
    };
    int number = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.back() + " / " + c.statement);
        core::close_statement_unit(core::kMainRunfileUnit);
        core::run_status() = core::RunStatus{};
        std::vector<std::string> file = {"MATRIX," + std::to_string(++number)};
        file.insert(file.end(), c.file.begin(), c.file.end());
        matrix_file(file);
        run({"Damaged", "MATRIX=" + std::to_string(number) + " " + c.statement});
        if (c.outcome != kEither) {
            EXPECT_EQ(aborted(), c.outcome == kAborts);
        }
    }
}

}  // namespace
}  // namespace kalv::scaling
