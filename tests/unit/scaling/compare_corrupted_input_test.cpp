// Damaged or degenerate configurations end COMPARE cleanly (this test also
// runs under the sanitizer build).
#include "compare_test_fixture.h"

namespace kalv::scaling {
namespace {

using CompareCorruptedInputTest = CompareTest;

TEST_F(CompareCorruptedInputTest, DamagedConfigurationsEndTheCommandCleanly) {
    enum Outcome { kAborts, kFits, kEither };  // kEither: whatever the reader makes of it
    struct Case {
        std::vector<std::string> problem;  // after its MATRIX line
        std::string lists;                 // the problem's ROWV and COLV
        Outcome outcome;
    };
    const Case cases[] = {
        {{"NAMES,V1 X,V2 Y"}, "ROWV=V1-V3,COLV=1-2", kAborts},                           // no rows
        {{"NAMES,V1 X,V2 Y", "V1 A,1,2", "V2 B,3", "V3 C,4,5"}, "ROWV=V1-V3,COLV=1-2", kEither},  // a short row
        {{"NAMES,V1 X,V2 Y", "V1 A,1,2", "V2 B,x,3", "V3 C,4,5"}, "ROWV=V1-V3,COLV=1-2", kAborts},  // not a number
        {{"NAMES,V1 X,V2 Y", "V1 A,1,2", "V2 B,3,4"}, "ROWV=V1-V3,COLV=1-2", kAborts},    // a row not there
        {{"NAMES,V1 X,V2 Y", "V1 A,1,2", "V2 B,3,4"}, "ROWV=V1-V2,COLV=1-4", kAborts},    // a column not there
        {{"NAMES,V1 X,V2 Y", "V1 A,1", "V2 B,1,2"}, "ROWV=V1-V2,COLV=1-2", kAborts},      // a lower triangle
        {{"NAMES,V1 X,V2 Y", "V1 A,1E400,2", "V2 B,3,4"}, "ROWV=V1-V2,COLV=1-2", kAborts},  // out of range
        {{"NAMES,V1 X,V2 Y", "V1 A,1,2,9,9", "V2 B,3,4,9,9", "V3 C,0,7,9,9"}, "ROWV=V1-V3,COLV=1-2", kEither},
        {{"NAMES,V1 X,V1 Y", "V1 A,1,2", "V1 B,2,5", "V2 C,0,1"}, "ROWV=V1-V2,COLV=1", kEither},  // repeated numbers
        {{"NAMES,V1 X", "V1 A,5"}, "ROWV=V1,COLV=1", kAborts},  // one point has no spread
    };
    int number = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem.back() + " / " + c.lists);
        std::vector<std::string> file = {"MATRIX," + std::to_string(++number)};
        file.insert(file.end(), c.problem.begin(), c.problem.end());
        assign_matrix("MATIN", file, "damaged.mat");
        assign_matrix("TMATIN", configuration_file(2, "Target", rows_of(kGenericTarget)), "targ.mat");
        run({"Damaged", "NPLOT=1 PROB=(MATRIX=" + std::to_string(number) + "," + c.lists +
                            ") TARGET=(MATRIX=2,ROWV=V1-V8,COLV=1-3)"});
        if (c.outcome != kEither) {
            EXPECT_EQ(aborted(), c.outcome == kAborts);
        }
    }
}

}  // namespace
}  // namespace kalv::scaling
