/*
 * Builds the statement log line by line: callers compose text in the shared StatementLogLine, and
 * log_statement moves it into the single StatementLog. Count, not the vector's size, marks how
 * many lines are current, so lines past it are leftovers to be overwritten. Code that changes
 * Count must keep it from 0 to Lines.size(), since the span handed out relies on that.
 */
#include "core/options/statement_log.h"

#include "core/listing/run_status.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <new>

namespace kalv::core {

namespace {

std::string trimmed(std::string_view word) {
    const std::size_t first = word.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(word.substr(first, word.find_last_not_of(' ') - first + 1));
}

}  // namespace

void append_log_item(std::string& line, std::string_view item) {
    line.resize(trim_right(line).size());
    if (!line.empty()) line += ' ';
    line += item;
}

StatementLog& statement_log() {
    static StatementLog log;
    return log;
}

void log_statement() {
    StatementLog& log = statement_log();
    std::string& line = shared_text().StatementLogLine;
    try {
        // After the count was lowered, old slots are reused before the vector grows.
        if (static_cast<std::size_t>(log.Count) < log.Lines.size()) {
            log.Lines[static_cast<std::size_t>(log.Count)] = line;
        } else {
            log.Lines.push_back(line);
        }
    } catch (const std::bad_alloc&) {
        // Count and StatementLogLine stay as they were.
        check_allocation(1);  // the line is not stored
        return;
    }
    ++log.Count;
    line.clear();
}

int log_common_options(int weight_variable, int recode_set, int matrix_number,
                       std::span<const std::string> print_words,
                       std::span<const int> print_flags, int count) {
    std::string& line = shared_text().StatementLogLine;
    if (weight_variable != 0) append_log_item(line, "WT=" + std::to_string(weight_variable));
    if (recode_set != 0) append_log_item(line, "RECODE=" + std::to_string(recode_set));
    if (matrix_number != 0) append_log_item(line, "MATRIX=" + std::to_string(matrix_number));

    // A negative count becomes 0, and a count beyond either span is cut to the shorter one.
    const std::size_t used = std::min({static_cast<std::size_t>(std::max(count, 0)),
                                       print_words.size(), print_flags.size()});
    const auto flags = print_flags.first(used);
    if (used > 0 && *std::max_element(flags.begin(), flags.end()) != 0) {
        std::string print = "PRINT=(";
        for (std::size_t i = 0; i < used; ++i)
            if (flags[i] != 0) print += trimmed(print_words[i]) + ",";
        // At least one flag is nonzero here, so the last character is a comma: words A, B, C with
        // flags 1, 0, 1 give PRINT=(A,C).
        print.back() = ')';
        append_log_item(line, print);
    }
    const std::size_t length = trim_right(line).size();
    return length == 0 ? 1 : static_cast<int>(length) + 2;
}

// Leaves Count alone, so with a count of 0 the line is stored but not yet current.
void set_statement_log_command_line(std::string line) {
    StatementLog& log = statement_log();
    if (log.Lines.empty()) log.Lines.emplace_back();
    log.Lines.front() = std::move(line);
}

void begin_command_statement_log() {
    // Must come first, so that the blank line lands in Lines[1] and Count ends at 2.
    set_statement_log_count(1);
    shared_text().StatementLogLine.clear();
    log_statement();
}

void set_statement_log_count(int count) {
    StatementLog& log = statement_log();
    // Lowering the count keeps the old text, and raising it again makes that text current.
    log.Count = std::max(count, 0);
    if (log.Lines.size() < static_cast<std::size_t>(log.Count))
        log.Lines.resize(static_cast<std::size_t>(log.Count));
}

// The view is invalidated when Lines grows or the log is reset.
std::span<const std::string> statement_log_lines() {
    const StatementLog& log = statement_log();
    return std::span<const std::string>(log.Lines).first(static_cast<std::size_t>(log.Count));
}

void reset_statement_log() { statement_log() = StatementLog{}; }

}  // namespace kalv::core
