#include "core/options/statement_reader.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "core/user_stop.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"
#include "resources/commands.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kalv::core {

// What the reader read last, for the messages that name it.
struct ReaderRecord {
    StatementLinePosition last_position;
    StatementLinePosition last_end_position;
    std::string last_text;  // the statement begun there, trimmed
    long long ends = 0;
    long long statements = 0;
};

// The reader of the run, or a dry reading over the run's files before it
// runs, each on units of its own.
struct ReaderContext {
    int offset = 0;                          // added to every unit number
    int nesting = kNoIncludeUnit;            // IncludeNestingUnit, less the offset
    int source = kMainRunfileUnit;           // a dry reading's StatementSourceUnit
    std::string directory;                   // a dry reading's data directory
    const DryRunFileOpener* open = nullptr;  // a dry reading's opener of run files
    bool ended = false;                      // a dry reading met what ends the run
    std::vector<StatementFile> include_base;  // the SOURCE file's chain the outermost &INCLUDE file opened from
    std::unordered_set<platform::FileIdentity> include_base_identities;  // its plain files
    // The plain files of the open &INCLUDE files, innermost last, and how
    // often each is open: a cycle is found without going through them all.
    std::vector<std::optional<platform::FileIdentity>> include_identities;
    std::unordered_map<platform::FileIdentity, int> includes_open;
    ReaderRecord record;
};

struct DryReading::ReaderContextHandle {
    ReaderContext context;
    ReaderContext* previous = nullptr;
};

namespace {

constexpr std::string_view kIncludeWord = "INCLUDE";
constexpr std::string_view kOnErrorWord = "ONERROR";

ReaderContext& live_context() {
    static ReaderContext context;
    return context;
}

ReaderContext*& current_context() {
    static ReaderContext* context = &live_context();
    return context;
}

ReaderContext& context() { return *current_context(); }

bool dry() { return current_context() != &live_context(); }

// The end of the input: counted, so that a failure can tell it was met.
Statement end_of_input() {
    ++context().record.ends;
    return {};
}

int& nesting_unit() { return context().nesting; }

int unit_number(int unit) { return context().offset + unit; }

int source_unit() { return dry() ? context().source : session_state().StatementSourceUnit; }

int input_unit() {
    return unit_number(nesting_unit() > kNoIncludeUnit ? nesting_unit() : source_unit());
}

// Closes the innermost &INCLUDE file; false when none was open.
bool close_innermost_include() {
    if (nesting_unit() == kNoIncludeUnit) return false;
    close_statement_unit(unit_number(nesting_unit()));
    --nesting_unit();
    ReaderContext& reader = context();
    if (!reader.include_identities.empty()) {
        if (const std::optional<platform::FileIdentity> identity = reader.include_identities.back()) {
            const auto open = reader.includes_open.find(*identity);
            if (open != reader.includes_open.end() && --open->second == 0) reader.includes_open.erase(open);
        }
        reader.include_identities.pop_back();
    }
    return true;
}

std::size_t trimmed_length(std::string_view text) { return trim_right(text).size(); }

bool is_directive_line(std::string_view line) {
    return !line.empty() && (line.front() == '&' || line.front() == '!');
}

// The words of a directive line, without blanks outside double quotes and
// upper-cased; empty when no word follows the '&' or '!' directly, which makes
// the line a comment.
std::string directive_words(std::string_view line) {
    if (line.size() < 2 || line[1] == ' ') return {};
    std::string words(line.substr(1));
    words.resize(static_cast<std::size_t>(squeeze_blanks(words, '"')));
    return to_upper(words);
}

// The file name of an &INCLUDE line as typed: the text after the word INCLUDE,
// trimmed, without one pair of surrounding double quotes.
std::string include_file_name(std::string_view line) {
    std::size_t i = 1;
    std::size_t letters = 0;
    while (i < line.size() && letters < kIncludeWord.size()) {
        if (line[i] != ' ') ++letters;
        ++i;
    }
    std::string_view name = line.substr(i);
    const std::size_t first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    return std::string(name);
}

// A dry reading says nothing: the run says it when it gets there.
void report_include_failure(const std::string& name, const std::string& cycle) {
    if (dry()) return;
    // A pipe nobody writes, left by a stop: the run stops, it does not read on.
    stop_batch_run_when_signalled();
    const std::string problem = cycle.empty() ? " invalid or does not exist."
                                              : " is already being read (" + cycle + "): it is not read again.";
    platform::message_box("Error", "INCLUDE file \"" + name + "\"" + problem, platform::BoxIcon::Information,
                          platform::BoxButtons::Ok);
}

// A file that is there but cannot be read is no missing file: what it holds
// is part of the run, which cannot go on without it. The run ends as a
// failed command does; a batch run's look ends there too, as the run will.
// False when the reader hands the failure back (in the run).
bool fail_include(const std::string& name, int error) {
    if (dry()) {
        if (session_state().BatchModeFlag) context().ended = true;
        return true;
    }
    // A stop that ended the wait for a pipe's writer is taken as a stop.
    if (session_state().BatchModeFlag) stop_batch_run_when_signalled();
    report_error("INCLUDE file \"" + name + "\" cannot be read: " + run_file_error_text(error));
    set_abort_flag();
    return false;
}

// Opens the &INCLUDE file on the next unit, or reports it and reads on. A
// file already being read is not opened again: it would never end. False
// when the file is there but cannot be read.
bool open_include_file(std::string name) {
    // A stop is taken at each file, however deep the chain goes.
    if (session_state().BatchModeFlag) stop_batch_run_when_signalled();
    const std::string& directory = dry() ? context().directory : session_settings().DataDirectory;
    if (!directory.empty() && !platform::is_absolute_path(name)) name = directory + name;
    const int unit = nesting_unit() + 1;
    if (const std::string cycle = run_file_cycle(name); !cycle.empty()) {
        report_include_failure(name, cycle);
        return true;
    }
    // A SOURCE file closes after its command while an &INCLUDE file opened
    // from it reads on: it is still being read through that file.
    const bool from_source = unit == kNoIncludeUnit + 1 && source_unit() == kSourceFileUnit;
    std::vector<StatementFile> base = from_source ? run_files_being_read() : std::vector<StatementFile>{};
    int error = 0;
    const bool opened = dry() ? (*context().open)(unit_number(unit), name, statement_line_position(input_unit()), error)
                              : open_statement_unit(unit, name, error);
    if (opened) {
        ReaderContext& reader = context();
        if (unit == kNoIncludeUnit + 1) {
            reader.include_base_identities.clear();
            for (const StatementFile& file : base)
                if (file.identity) reader.include_base_identities.insert(*file.identity);
            reader.include_base = std::move(base);
        }
        nesting_unit() = unit;
        const std::vector<StatementFile> files = statement_unit_files(unit_number(unit));
        const std::optional<platform::FileIdentity> identity = files.empty() ? std::nullopt : files.back().identity;
        reader.include_identities.push_back(identity);
        if (identity) ++reader.includes_open[*identity];
        return true;
    }
    // What the look cannot read ahead (a pipe) the run reads; one not there
    // is reported, and reading goes on.
    if (run_file_missing(error) || (dry() && error == platform::kNotAPlainFile)) {
        report_include_failure(name, {});
        return true;
    }
    return fail_include(name, error);
}

// The first word of a line (up to its first blank, at most 17 characters) names a command.
bool begins_with_command(std::string_view line) {
    std::string_view word = line.substr(0, line.find(' '));
    word = word.substr(0, resources::kCommandNameLength);
    return find_command_index(to_upper(word)) > 0;
}

bool is_onerror_line(std::string_view line) {
    return is_directive_line(line) && directive_words(line).starts_with(kOnErrorWord);
}

// Drops the command line after an &ONERROR directive and the lines up to the
// next command line or &ONERROR line, which is read again. False at end of file.
bool skip_command(int unit) {
    if (!read_statement_line(unit)) return false;
    while (std::optional<std::string> line = read_statement_line(unit)) {
        if (is_onerror_line(*line) || begins_with_command(*line)) {
            push_back_statement_line(unit, std::move(*line));
            return true;
        }
    }
    return false;
}

enum class DirectiveResult { ReadOn, EndOfInput, Failed };

DirectiveResult carry_out_directive(std::string_view line) {
    const std::string words = directive_words(line);
    if (words.starts_with(kIncludeWord)) {
        std::string name = include_file_name(line);
        if (!name.empty() && !open_include_file(std::move(name))) return DirectiveResult::Failed;
        return DirectiveResult::ReadOn;
    }
    if (!words.starts_with(kOnErrorWord)) return DirectiveResult::ReadOn;  // SKIP, ENDSKIP, comments

    // Before the run nothing has failed yet, nor succeeded: every line is read.
    if (dry()) return DirectiveResult::ReadOn;
    const std::string_view action = std::string_view(words).substr(kOnErrorWord.size());
    const bool failed = session_state().CommandFailedFlag;
    if (action == "SKIPALL") {
        if (!failed) return DirectiveResult::ReadOn;
        while (close_innermost_include()) {
        }
        return DirectiveResult::EndOfInput;
    }
    if ((action == "SKIP" && failed) || (action == "DO" && !failed)) {
        // An end of file while skipping ends only the file being skipped.
        if (!skip_command(input_unit()) && !close_innermost_include())
            return DirectiveResult::EndOfInput;
    }
    return DirectiveResult::ReadOn;
}

void log_line(std::string line) {
    if (dry()) return;
    shared_text().StatementLogLine = std::move(line);
    log_statement();
}

// The statement handed out, kept for the messages that name it.
Statement keep_last(Statement statement) {
    ReaderRecord& record = context().record;
    record.last_text = std::string(trim(statement.text));
    record.last_end_position = statement_line_position(input_unit());
    ++record.statements;
    return statement;
}

}  // namespace

// Columns 1 to 3 read END in any case and column 4 is blank or absent.
bool is_end_line(std::string_view text) {
    return text.size() >= 3 && to_upper(text.substr(0, 3)) == "END" &&
           (text.size() == 3 || text[3] == ' ');
}

// Cuts the statement at its last '&', else its last '!', leaving one blank in
// its place; marks between a closed pair of quotes are part of the text.
void cut_comment(std::string& text) {
    std::size_t last_ampersand = std::string::npos;
    std::size_t last_exclamation = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            const std::size_t closing = text.find(c, i + 1);
            if (closing != std::string::npos) i = closing;
        } else if (c == '&') {
            last_ampersand = i;
        } else if (c == '!') {
            last_exclamation = i;
        }
    }
    const std::size_t mark =
        last_ampersand != std::string::npos ? last_ampersand : last_exclamation;
    if (mark == std::string::npos) return;
    text.resize(mark);
    text += ' ';
}

std::optional<std::string> included_file_name(std::string_view line) {
    if (!is_directive_line(line) || !directive_words(line).starts_with(kIncludeWord)) return std::nullopt;
    return include_file_name(line);
}

Statement read_statement() {
    std::string text;
    std::size_t kept = 0;  // characters of a continued statement before the next line
    for (;;) {
        if (context().ended) return end_of_input();
        std::optional<std::string> line = read_statement_line(input_unit());
        if (!line) {
            // A statement the file ends inside is the one a message names:
            // it quotes that statement as it stands, not the one before.
            if (!text.empty()) context().record.last_text = std::string(trim(text));
            if (!close_innermost_include()) return end_of_input();
            text.clear();  // a statement begun in the closed file is dropped
            kept = 0;
            continue;
        }
        if (kept == 0) context().record.last_position = statement_line_position(input_unit());
        text.resize(kept);
        text += *line;
        const std::size_t length = std::max<std::size_t>(trimmed_length(text), 1);
        if (length > kept + 1) log_line(text.substr(kept, length - kept));

        if (is_directive_line(text)) {
            const DirectiveResult result = carry_out_directive(text);
            if (result == DirectiveResult::EndOfInput) return end_of_input();
            // The failure names the &INCLUDE line as the statement it failed at.
            if (result == DirectiveResult::Failed) return keep_last({std::string(trim(text)) + ' ', false});
            text.clear();
            kept = 0;
            continue;
        }
        if (is_end_line(text)) return keep_last({"END", true});
        if (length <= text.size() && text[length - 1] == '-') {
            kept = length - 1;  // joined to the next line without a blank
            continue;
        }

        text.resize(length, ' ');
        text += ' ';
        cut_comment(text);
        for (char& c : text)
            if (c == '\t') c = ' ';
        if (trimmed_length(text) > kMaxStatementLength) {
            if (!dry()) {
                report_error("Statement too long");
                set_abort_flag();
            }
            const std::size_t first_word_end = text.find(' ', text.find_first_not_of(' '));
            return keep_last({text.substr(0, std::min(first_word_end, kMaxStatementLength)) + ' ', false});
        }
        // Only blanks lie beyond the room of a statement and its closing blank.
        if (text.size() > kMaxStatementLength + 1) text.resize(kMaxStatementLength + 1);
        return keep_last({std::move(text), false});
    }
}

int find_command_index(std::string_view word) {
    return resources::command_number(word.substr(0, trimmed_length(word)));
}

StatementLinePosition last_statement_position() { return context().record.last_position; }

StatementLinePosition last_statement_end_position() { return context().record.last_end_position; }

const std::string& last_statement_text() { return context().record.last_text; }

std::string last_statement_shown() {
    const StatementLinePosition at = last_statement_position();
    if (at.file.empty() || at.line <= 0) return {};
    return " (line " + std::to_string(at.line) + " of " + at.file + ": " + quoted_statement(last_statement_text()) +
           ")";
}

long long statements_read() { return context().record.statements; }

long long end_of_input_count() { return context().record.ends; }

int include_nesting_unit() { return nesting_unit(); }

namespace {

// The main run file and a SOURCE file read now, as run_files_being_read takes them.
std::vector<int> source_units_being_read() {
    std::vector<int> units;
    const int source = source_unit();
    // A SOURCE file is read for a command of the main run file, or of the Command Screen.
    if (source == kMainRunfileUnit || (source == kSourceFileUnit && (dry() || !session_state().RunfileName.empty())))
        units.push_back(kMainRunfileUnit);
    if (source == kSourceFileUnit) units.push_back(kSourceFileUnit);
    return units;
}

}  // namespace

bool run_file_is_being_read(const platform::FileIdentity& identity) {
    for (const int unit : source_units_being_read())
        if (statement_unit_has_read(unit_number(unit), identity)) return true;
    const ReaderContext& reader = context();
    if (nesting_unit() > kNoIncludeUnit && reader.include_base_identities.contains(identity)) return true;
    return reader.includes_open.contains(identity);
}

std::vector<StatementFile> run_files_being_read() {
    const std::vector<int> units = source_units_being_read();
    std::vector<StatementFile> files;
    for (const int unit : units)
        for (StatementFile& file : statement_unit_files(unit_number(unit))) files.push_back(std::move(file));
    if (nesting_unit() > kNoIncludeUnit)
        for (const StatementFile& file : context().include_base)
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    for (int unit = kNoIncludeUnit + 1; unit <= nesting_unit(); ++unit)
        for (StatementFile& file : statement_unit_files(unit_number(unit))) files.push_back(std::move(file));
    return files;
}

std::string run_file_cycle(const std::string& path) {
    const std::optional<platform::FileIdentity> identity = platform::regular_file_identity(path);
    if (!identity || !run_file_is_being_read(*identity)) return {};
    // Only a cycle goes through the whole chain, to name it.
    const std::vector<StatementFile> files = run_files_being_read();
    const auto read = std::find_if(files.begin(), files.end(),
                                   [&](const StatementFile& file) { return file.identity == identity; });
    if (read == files.end()) return {};
    std::string chain;
    for (const StatementFile& file : files) chain += file.name + " > ";
    return chain + std::string(platform::last_name_of(path));
}

DryReading::DryReading(const std::string& directory, const DryRunFileOpener& open) {
    context_ = std::make_unique<ReaderContextHandle>();
    context_->previous = current_context();
    context_->context.offset = kDryUnitOffset;
    context_->context.directory = directory;
    context_->context.open = &open;
    current_context() = &context_->context;
}

DryReading::~DryReading() {
    while (close_innermost_include()) {
    }
    for (const int unit : {kMainRunfileUnit, kSourceFileUnit}) close_statement_unit(kDryUnitOffset + unit);
    current_context() = context_->previous;
}

void DryReading::set_directory(const std::string& directory) { context_->context.directory = directory; }

void DryReading::set_source_unit(int unit) { context_->context.source = unit; }

void reset_statement_reader() {
    while (close_innermost_include()) {
    }
}

}  // namespace kalv::core
