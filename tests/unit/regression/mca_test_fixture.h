// MCA run as the statement loop runs it in batch, on fixture C: V1 SCORE,
// V2 GROUP (1-3), V3 SEX (0, 1), V4 WEIGHT; 16 cases, MD codes blank except
// V1's MD1 99. The independent values are in tests/e2e/mca_fixture_c/SOURCE.md.
#pragma once

#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"
#include "descriptive/command_test_fixture.h"
#include "regression/mca/mca.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace kalv::regression {

// The fields of one case as the data file holds them (V1 V2 V3 V4).
using McaRow = std::array<std::string, 4>;

inline const std::vector<McaRow> kFixtureC = {
    {"12.5", "1", "0", "1"}, {"14.0", "1", "1", "2"}, {"11.0", "1", "0", "1"}, {"15.5", "1", "1", "1"},
    {"18.0", "2", "0", "2"}, {"17.5", "2", "1", "1"}, {"20.0", "2", "1", "1"}, {"16.0", "2", "0", "3"},
    {"19.5", "2", "1", "1"}, {"22.0", "3", "0", "1"}, {"25.5", "3", "1", "2"}, {"24.0", "3", "1", "1"},
    {"21.0", "3", "0", "1"}, {"26.5", "3", "1", "2"}, {"13.0", "1", "0", "2"}, {"23.5", "3", "1", "1"},
};

// Fixture C with more cases after its own.
inline std::vector<McaRow> fixture_c_with(const std::vector<McaRow>& more) {
    std::vector<McaRow> rows = kFixtureC;
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

class McaTest : public descriptive::BatchCommandTest {
protected:
    McaTest() : BatchCommandTest("MCA") {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        mca_state() = McaState{};
    }
    void TearDown() override {
        if (state().UnitSet != 0) core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        mca_work() = McaWork{};
        BatchCommandTest::TearDown();
    }

    static constexpr std::pair<int, int> kBlank = {1500000000, 1600000000};
    static constexpr std::pair<int, int> kScoreCodes = {99, 1600000000};

    // Columns of 12: V1 1-12, V2 13-24, V3 25-36, V4 37-48; `md` the MD1
    // and MD2 of V1 to V4 (the sentinels leave the dictionary's columns blank).
    void write_fixture(const std::vector<McaRow>& rows = kFixtureC,
                       const std::array<std::pair<int, int>, 4>& md = {kScoreCodes, kBlank, kBlank, kBlank}) {
        static constexpr std::array<const char*, 4> kNames = {"SCORE", "GROUP", "SEX", "WEIGHT"};
        std::vector<core::TestVariable> variables;
        for (int v = 1; v <= 4; ++v) {
            const auto& [md1, md2] = md[static_cast<std::size_t>(v - 1)];
            variables.emplace_back(v, 'C', 12 * (v - 1) + 1, 12, 0, md1, md2, kNames[static_cast<std::size_t>(v - 1)]);
        }
        write_dictionary(variables);
        std::vector<std::string> lines;
        for (const McaRow& row : rows) {
            std::string line;
            for (const std::string& field : row) line += std::string(12 - field.size(), ' ') + field;
            lines.push_back(line);
        }
        write_text_data(lines);
    }

    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_mca_command();
    }

    void read(const std::vector<std::string>& lines) {
        open_run_file(lines);
        read_mca_options();
    }

    // The options, the data pass and the tables of this statement, leaving
    // the arrays for the test.
    void tables(const std::string& statement) {
        read({"Title", statement});
        ASSERT_FALSE(core::aborted());
        accumulate_mca_data();
        if (!core::aborted()) build_mca_tables();
    }

    // The same, then the iteration (two or more predictors).
    void iterate(const std::string& statement) {
        tables(statement);
        ASSERT_FALSE(core::aborted());
        iterate_mca_coefficients();
    }

    static McaState& state() { return mca_state(); }
    static McaWork& work() { return mca_work(); }
};

}  // namespace kalv::regression
