// MNA run as the statement loop runs it in batch, on fixture M: V1 PARTY
// (1 Left, 2 Centre, 3 Right), V2 CLASS (1 Low, 2 Mid, 3 High), V3 AREA
// (1 Urban, 2 Rural), V4 WEIGHT; 20 cases, MD codes blank.
#pragma once

#include "core/dictionary/dictionary_records.h"
#include "core/cases/case_reader.h"
#include "core/listing/run_status.h"
#include "descriptive/command_test_fixture.h"
#include "regression/mna/mna.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kalv::regression {

struct MnaCase {
    int party, social_class, area, weight;
};

inline const std::vector<MnaCase> kFixtureM = {
    {1, 1, 1, 1}, {1, 1, 2, 2}, {2, 1, 1, 1}, {1, 1, 1, 3}, {3, 1, 2, 1},
    {2, 2, 1, 2}, {2, 2, 2, 1}, {1, 2, 1, 1}, {3, 2, 2, 2}, {2, 2, 1, 1},
    {2, 2, 2, 3}, {3, 3, 1, 1}, {3, 3, 2, 2}, {1, 3, 2, 1}, {2, 3, 1, 1},
    {3, 3, 2, 1}, {1, 3, 1, 2}, {3, 3, 2, 1}, {2, 1, 2, 1}, {3, 2, 1, 1},
};

class MnaTest : public descriptive::BatchCommandTest {
protected:
    explicit MnaTest(int page_width = 256) : BatchCommandTest("MNA", page_width) {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        mna_state() = MnaState{};
    }
    void TearDown() override {
        if (state().UnitSet != 0) core::end_data_pass(state().UnitSet, 3);
        state().UnitSet = 0;
        mna_work() = MnaWork{};
        BatchCommandTest::TearDown();
    }

    // The options and the command's steps up to `last`, leaving the arrays
    // for the test; a step that fails ends the run there.
    enum class Step { Data, Solve, Tables, Report };
    void steps(const std::vector<std::string>& lines, Step last) {
        read(lines);
        ASSERT_FALSE(core::aborted());
        read_mna_cases();
        if (!core::aborted()) list_mna_predictor_codes();
        if (last == Step::Data || core::aborted()) return;
        build_mna_normal_equations();
        if (last == Step::Solve) {
            solve_mna_equations();
            return;
        }
        write_mna_coefficient_tables();
        if (last == Step::Tables || core::aborted()) return;
        report_mna_classification();
    }

    // Columns of 5: V1 1-5, V2 6-10, V3 11-15, V4 16-20; `md` the MD1 and MD2 of V1 to
    // V4 (the sentinels leave the dictionary's columns blank).
    static constexpr std::pair<int, int> kBlank = {1500000000, 1600000000};
    void write_fixture_m(const std::vector<MnaCase>& cases = kFixtureM,
                         const std::array<std::pair<int, int>, 4>& md = {kBlank, kBlank, kBlank, kBlank}) {
        const std::array<core::DictionaryLabel, 2> left = {{{1, "Left"}, {2, "Centre"}}};
        const std::array<core::DictionaryLabel, 1> right = {{{3, "Right"}}};
        const std::array<core::DictionaryLabel, 2> low = {{{1, "Low"}, {2, "Mid"}}};
        const std::array<core::DictionaryLabel, 1> high = {{{3, "High"}}};
        const std::array<core::DictionaryLabel, 2> areas = {{{1, "Urban"}, {2, "Rural"}}};
        write_dictionary_records({
            variable_record(core::TestVariable(1, 'C', 1, 5, 0, md[0].first, md[0].second, "PARTY")),
            core::format_dictionary_label_record(1, 0, left, 0),
            core::format_dictionary_label_record(1, 0, right, 0),
            variable_record(core::TestVariable(2, 'C', 6, 5, 0, md[1].first, md[1].second, "CLASS")),
            core::format_dictionary_label_record(2, 0, low, 0),
            core::format_dictionary_label_record(2, 0, high, 0),
            variable_record(core::TestVariable(3, 'C', 11, 5, 0, md[2].first, md[2].second, "AREA")),
            core::format_dictionary_label_record(3, 0, areas, 0),
            variable_record(core::TestVariable(4, 'C', 16, 5, 0, md[3].first, md[3].second, "WEIGHT")),
        });
        std::vector<std::string> lines;
        for (const MnaCase& c : cases) {
            char line[32];
            std::snprintf(line, sizeof line, "%5d%5d%5d%5d", c.party, c.social_class, c.area, c.weight);
            lines.emplace_back(line);
        }
        write_text_data(lines);
    }

    // Data lines of fields as written (each right-justified in 5 columns).
    void write_rows(const std::vector<std::array<std::string, 4>>& rows) {
        std::vector<std::string> lines;
        for (const auto& row : rows) {
            std::string line;
            for (const std::string& field : row) line += std::string(5 - field.size(), ' ') + field;
            lines.push_back(line);
        }
        write_text_data(lines);
    }

    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_mna_command();
    }

    void read(const std::vector<std::string>& lines) {
        open_run_file(lines);
        read_mna_options();
    }

    static MnaState& state() { return mna_state(); }
};

}  // namespace kalv::regression
