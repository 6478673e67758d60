// A data-management command run as a batch session runs it: its lines after
// the command line in a run file, the held outputs settled afterwards as the
// statement loop settles them, and readers of the files it wrote.
#pragma once

#include "core/dictionary/dictionary_records.h"
#include "core/files/logical_files.h"
#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "descriptive/command_test_fixture.h"
#include "support/command_screen.h"
#include "support/terminal_input.h"
#include "written_files.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kalv::datamgmt {

// The MD1 and MD2 codes of a dictionary record whose missing-data columns are blank.
inline constexpr int kBlank1 = 1500000000;
inline constexpr int kBlank2 = 1600000000;

class DataCommandTest : public descriptive::BatchCommandTest {
protected:
    DataCommandTest(std::string command, std::function<void()> entry)
        : BatchCommandTest(std::move(command)), entry_(std::move(entry)) {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::session_settings().OverwriteFiles = true;  // a batch run would stop at an existing output
    }

    // Runs the command on these run-file lines.
    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_entry();
    }
    void run_entry() {
        core::run_status() = core::RunStatus{};
        entry_();
        core::finish_held_outputs(!core::aborted());
        free_both_sets();
    }

    // Assigns the test's input files again (a run hands its outputs on as the
    // inputs) and the outputs.
    void assign_files(const std::string& dictionary = "out.dic", const std::string& data = "out.dat") {
        ASSERT_EQ(core::assign_file("DICTIN", path("DICTIN.dic")), core::AssignStatus::Done);
        ASSERT_EQ(core::assign_file("DATAIN", path("DATAIN.dat")), core::AssignStatus::Done);
        assign_outputs(dictionary, data);
    }
    void assign_outputs(const std::string& dictionary = "out.dic", const std::string& data = "out.dat") {
        ASSERT_EQ(core::assign_file("DICTOUT", path(dictionary)), core::AssignStatus::Done);
        ASSERT_EQ(core::assign_file("DATAOUT", path(data)), core::AssignStatus::Done);
    }

    // An interactive session: the command came from the Command Screen, an
    // error shows its box, the statement log starts afresh.
    void start_interactive_session() {
        core::set_batch_mode(false);
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
        core::reset_statement_log();
        core::begin_command_statement_log();
    }
    static std::vector<std::string> logged() { return test_support::logged_statements(); }
    // Runs the command with its dialogs answered from a terminal holding
    // `input`; returns what the terminal showed.
    std::string run_from_terminal(const std::string& input) {
        terminal_.type(input);
        testing::internal::CaptureStderr();
        run_entry();
        return testing::internal::GetCapturedStderr();
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    std::vector<std::string> records(const std::string& name) const { return written::fixed_records(contents(name)); }
    std::vector<core::DictionaryVariable> variables(const std::string& name) const {
        return written::dictionary_variables(contents(name));
    }
    static double real_at(const std::string& record, int loc) { return written::real_at(record, loc); }

    // The printed lines from the first one equal to `first` on, `count` of them.
    std::vector<std::string> lines_from(const std::string& first, std::size_t count) const {
        const std::vector<std::string> lines = printed();
        const auto at = std::find(lines.begin(), lines.end(), first);
        if (at == lines.end()) return {};
        const auto end = at + static_cast<std::ptrdiff_t>(std::min(count, static_cast<std::size_t>(lines.end() - at)));
        return std::vector<std::string>(at, end);
    }

private:
    std::function<void()> entry_;
    test_support::ScopedTerminalInput terminal_;
};

// Relative closeness for values computed independently.
inline bool close_to(double value, double expected, double tolerance = 1e-9) {
    return std::abs(value - expected) <= tolerance * std::max(1.0, std::abs(expected));
}

}  // namespace kalv::datamgmt
