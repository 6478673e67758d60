// A command run as the statement loop runs it in batch: its command line read
// and logged, the filter, title and option lines following in the run file.
#pragma once

#include "core/files/file_assignment.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/os/system_info.h"
#include "core/unit_set_test_fixture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kalv::descriptive {

class BatchCommandTest : public core::UnitSetTest {
protected:
    explicit BatchCommandTest(std::string command, int page_width = 256, int page_length = 32000)
        : command_(std::move(command)), page_width_(page_width), page_length_(page_length) {}

    void SetUp() override {
        UnitSetTest::SetUp();
        core::session_settings().PageWidth = page_width_;
        core::session_settings().PageLength = page_length_;
        core::session_state().CurrentCommandName = command_;
        core::reset_statement_reader();
        core::reset_statement_log();
        core::set_statement_log_command_line(command_ + " DICTIN=A.DIC DATAIN=A.DAT");
        core::begin_command_statement_log();
        platform::fix_clock_for_testing({2026, 1, 2, 3, 4, 5, 0});
    }
    void TearDown() override {
        core::close_statement_unit(core::kMainRunfileUnit);
        platform::unfix_clock_for_testing();
        UnitSetTest::TearDown();
    }

    // These lines follow the command line in the run file.
    void open_run_file(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file("job.run", text);
        ASSERT_TRUE(core::open_statement_unit(core::kMainRunfileUnit, path("job.run")));
    }

    // The statements logged after the command line and the title line.
    static std::vector<std::string> logged_statements() {
        const auto lines = core::statement_log_lines();
        return {lines.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(lines.size())), lines.end()};
    }

    // A matrix file of these lines (CR LF records) assigned to MATIN.
    void matrix_file(const std::vector<std::string>& lines, const std::string& name = "input.mat") {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file(name, text);
        ASSERT_EQ(core::assign_file("MATIN", path(name)), core::AssignStatus::Done);
    }

    // Where the listing stands now, and what it printed since such a mark.
    std::size_t mark() const { return printed().size(); }
    std::vector<std::string> printed_since(std::size_t from) const {
        std::vector<std::string> lines = printed();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
        return lines;
    }
    bool printed_since_has(std::size_t from, const std::string& line) const {
        const std::vector<std::string> lines = printed_since(from);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The `count` lines after the first line equal to `line` (blank lines skipped).
    std::vector<std::string> lines_after(const std::string& line, int count, std::size_t from = 0) const {
        const std::vector<std::string> lines = printed_since(from);
        auto at = std::find(lines.begin(), lines.end(), line);
        std::vector<std::string> found;
        if (at == lines.end()) return found;
        for (++at; at != lines.end() && static_cast<int>(found.size()) < count; ++at)
            if (!at->empty()) found.push_back(*at);
        return found;
    }

    int count_lines(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    // The lines stand in this order in the print file (others between them),
    // after its first `from` lines.
    testing::AssertionResult printed_in_order(const std::vector<std::string>& wanted, std::size_t from = 0) const {
        std::vector<std::string> lines = printed();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
        auto at = lines.begin();
        for (const std::string& line : wanted) {
            at = std::find(at, lines.end(), line);
            if (at == lines.end()) {
                std::string listing;
                for (const std::string& printed_line : lines) listing += printed_line + "\n";
                return testing::AssertionFailure() << "missing \"" << line << "\" in\n" << listing;
            }
        }
        return testing::AssertionSuccess();
    }

    // The first printed line that starts with `prefix`; empty when none.
    std::string line_starting(const std::string& prefix) const {
        for (const std::string& line : printed())
            if (line.starts_with(prefix)) return line;
        return {};
    }

    bool printed_containing(const std::string& text) const {
        for (const std::string& line : printed())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    std::string command_;
    int page_width_;
    int page_length_;
};

}  // namespace kalv::descriptive
