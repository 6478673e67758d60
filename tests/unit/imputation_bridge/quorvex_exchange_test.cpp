// The exchange data: the selected cases as little-endian doubles in the
// order of the analysis variables, missing values as 1500000000.
#include "quorvex_test_fixture.h"

#include "imputation_bridge/quorvex_steps.h"

#include "core/files/logical_files.h"
#include "core/listing/run_status.h"

#include <gtest/gtest.h>

namespace kalv::imputation_bridge {
namespace {

// Runs the options and the exchange step, then compares the written bytes with doubles built by
// hand. exchange() does the whole sequence: read the options, write the data, place the held
// output under its final name, and return the contents.
class QuorvexExchangeTest : public QuorvexCommandTest {
protected:
    std::string exchange(const std::vector<std::string>& lines) {
        read_options(lines);
        EXPECT_FALSE(core::aborted());
        // EXPECT does not stop the helper, so an aborted run has to leave here before the options
        // are used.
        if (core::aborted()) return {};
        write_exchange_data(quorvex_options());
        EXPECT_FALSE(core::aborted());
        // The output is held until it is placed; MYDATA_data is read after that.
        EXPECT_TRUE(core::place_held_output("QVX_DATA"));
        return contents("MYDATA_data");
    }
};

TEST_F(QuorvexExchangeTest, CasesInTheOrderOfTheAnalysisVariables) {
    // Cases: V1 = 5, 999 (its MD1), 7; V2 = 10, 20, 30; V3 = 2, 1, 1.
    const std::string bytes = exchange({"", "VARS=V2 CATV=V3 WT=V1"});
    std::string expected;
    // The weight V1 is not in VARS or CATV, so it is appended last.
    for (const auto& values : std::vector<std::vector<double>>{{10, 2, 5}, {20, 1, core::MissingValue}, {30, 1, 7}})
        for (double value : values) expected += real_bytes(value);
    EXPECT_EQ(bytes, expected);
    // Offset 40 is 24 bytes for the first case plus two doubles: the missing V1.
    EXPECT_EQ(bytes.substr(40, 8), std::string("\x00\x00\x00\xC0\x0B\x5A\xD6\x41", 8));
    const std::vector<std::string> lines = printed();
    const auto at = std::find(lines.begin(), lines.end(), " 3 Variables and 3 cases written; record length is 24");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at - 1), "");
    EXPECT_EQ(*(at - 2), "");
}

TEST_F(QuorvexExchangeTest, AFilterThatExcludesEveryCaseLeavesAnEmptyFile) {
    EXPECT_EQ(exchange({"INCLUDE V3=5", "", "VARS=V1-V3"}), "");
    EXPECT_TRUE(was_printed(" 3 Variables and 0 cases written; record length is 24"));
}

TEST_F(QuorvexExchangeTest, AnEarlierFileIsReplacedWithoutAQuestion) {
    core::session_settings().OverwriteFiles = false;
    write_file("MYDATA_data", std::string(1000, 'x'));
    // Three cases of 8 bytes; nothing of the old 1000 remains.
    EXPECT_EQ(exchange({"", "VARS=V1"}).size(), 24u);
}

}  // namespace
}  // namespace kalv::imputation_bridge
