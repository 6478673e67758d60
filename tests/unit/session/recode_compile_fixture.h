// A RECODE compiler for tests of the statement compilers: statements are
// prepared as the command's statement loop prepares them (label split off,
// upper case outside quotes, blanks squeezed), compiled, and on an error
// undone; the set can then be ended, written, loaded and run on one case.
#pragma once

#include "core/cases/field_values.h"
#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_executor.h"
#include "core/recode/recode_set.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "session/recode/compiler_state.h"
#include "session/recode/set_writer.h"
#include "session/recode/statement_compilers.h"
#include "support/capture_window.h"
#include "support/recode_set_writer.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kalv::session {

class RecodeCompileTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        core::shared_text() = core::SharedTextBuffers{};
        core::clear_recode_sets();
        core::clear_file_assignments();
        allocate_recode_work(c_, 1000);
        start_recode_set(c_);
    }
    void TearDown() override { core::clear_recode_sets(); }

    // Compiles one statement line ("L1 R1=V1", or " R1=V1" without a label);
    // gives the error code, the statement then leaving nothing behind.
    int compile(const std::string& line) {
        c_.saved_counters = c_.counters;
        ++c_.counters.statement_number;
        c_.counters.statement_has_label = false;
        c_.error_code = 0;
        std::string text = line;
        core::uppercase_outside_quotes(text);
        const std::size_t blank = text.find(' ');
        if (blank != 0 && blank != std::string::npos) {
            std::string label = text.substr(0, std::min<std::size_t>(blank, 4));
            label.resize(4, ' ');
            c_.counters.statement_has_label = true;
            c_.counters.statement_label = label;
            text.replace(0, blank, blank, ' ');
        }
        const int length = core::squeeze_blanks(text, '\'');
        text.resize(static_cast<std::size_t>(std::max(length, 0)));
        c_.statement = std::string(core::trim_right(text));
        c_.counters.define_labels_pending = true;
        c_.counters.statement_temporaries = 0;
        const int last = statement_length(c_);
        compile_recode_statement(c_, classify_recode_statement(c_, 1, last), 1, last);
        const int code = c_.error_code;
        if (code != 0) {
            const int number = c_.counters.statement_number;
            c_.counters = c_.saved_counters;
            c_.counters.statement_number = number;
            c_.error_code = 0;
        }
        return code;
    }
    // Compiles every line, failing the test at the first error.
    void compile_all(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) ASSERT_EQ(compile(line), 0) << line;
    }

    // Appends END, resolves and writes the set, and loads it back.
    core::LoadedRecodeSet finish() {
        c_.counters.define_labels_pending = true;
        add_arith_instruction(c_, 0, 0, 0, 0, 0, 0, core::kRecodeEnd, 0, 0);
        EXPECT_EQ(c_.error_code, 0);
        for (int k = 0; k < c_.counters.label_count; ++k)
            EXPECT_NE(c_.labels[static_cast<std::size_t>(k)].kind, kLabelUnresolved)
                << "label " << c_.labels[static_cast<std::size_t>(k)].name;
        resolve_recode_references(c_);
        write_recode_set(c_);
        core::LoadedRecodeSet set;
        EXPECT_TRUE(core::load_recode_set(c_.set_number, set));
        return set;
    }

    // Runs a loaded set on one case: values by signed variable number (+n
    // Vn, -n Rn; missing ones MissingValue); gives the values afterwards.
    std::map<int, double> run(core::LoadedRecodeSet& set, const std::map<int, double>& values,
                              core::RecodeRunFlags* flags = nullptr) {
        std::vector<core::RecodeVariableEntry> table(set.variables.size());
        for (std::size_t k = 0; k < table.size(); ++k) {
            const auto found = values.find(set.variables[k]);
            table[k].value = found != values.end() ? found->second : core::MissingValue;
            table[k].md1 = core::MissingValue;
            table[k].md2 = core::InvalidValue;
        }
        const core::RecodeRunFlags result = core::run_recode_program(set, table);
        if (flags != nullptr) *flags = result;
        std::map<int, double> after;
        for (std::size_t k = 0; k < table.size(); ++k) after[set.variables[k]] = table[k].value;
        return after;
    }
    // Rn after a run of the set on one case.
    double result_of(core::LoadedRecodeSet& set, const std::map<int, double>& values, int r) {
        return run(set, values)[-r];
    }

    // Whether some line of the listing holds `text`.
    bool listed(const std::string& text) {
        const std::vector<std::string>& lines = window_->lines;
        return std::any_of(lines.begin(), lines.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    // Instructions and rows as text, so that a mismatch shows every field.
    static std::string describe(const core::RecodeInstruction& in) {
        return "op " + std::to_string(in.opcode) + " (" + std::to_string(in.op1_index) + "," +
               std::to_string(in.op1_type) + ") (" + std::to_string(in.op2_index) + "," +
               std::to_string(in.op2_type) + ") -> (" + std::to_string(in.result_index) + "," +
               std::to_string(in.result_type) + ") tab " + std::to_string(in.tab) + " row " +
               std::to_string(in.row);
    }
    static std::string describe(const core::RecodeLogicRow& r) {
        return "test " + std::to_string(r.test) + " op " + std::to_string(r.op) + " (" +
               std::to_string(r.op1_index) + "," + std::to_string(r.op1_type) + ") (" +
               std::to_string(r.op2_index) + "," + std::to_string(r.op2_type) + ")";
    }
    template <typename T>
    static std::vector<std::string> describe_all(const std::vector<T>& items) {
        std::vector<std::string> text;
        for (const T& item : items) text.push_back(describe(item));
        return text;
    }

    test_support::ScopedCaptureWindow window_;
    RecodeCompiler c_;
};

}  // namespace kalv::session
