/*
 * Sorts a statement into its kind by its opening characters and cuts out the parts the loop needs
 * next, without touching session state.
 */
#include "session/statement_kinds.h"

#include "core/text/text_utils.h"
#include "resources/commands.h"

#include <algorithm>

namespace kalv::session {

StatementMeaning statement_meaning(const std::string& statement) {
    StatementMeaning meaning;
    if (core::trim(statement).empty()) return meaning;
    // The blank that follows the statement matters: QUIT with none after it would leave the
    // command name empty.
    const std::size_t blank = statement.find(' ');
    // A statement that begins with a blank has no command name: it matches none.
    if (blank != 0 && blank != std::string::npos)
        meaning.command = core::to_upper(statement.substr(0, std::min<std::size_t>(blank, resources::kCommandNameLength)));
    // For "INCLUDE a.run " this is 7, and the run file is the trimmed rest; a leading blank gives
    // 0 and an empty first word.
    meaning.word_end = blank == std::string::npos ? statement.size() : blank;
    const std::string first_word = statement.substr(0, meaning.word_end);
    const std::string& command = meaning.command;
    // Tested before the VIEW prefix, so VIEW.SET is a run file; the length check keeps out a bare
    // .SET.
    if (first_word.size() > 4 && core::ends_with_ignoring_case(first_word, ".SET")) {
        meaning.kind = StatementKind::RunFile;
        meaning.run_file = std::string(core::trim(first_word));
    } else if (core::starts_with_ignoring_case(statement, "SET ")) {
        meaning.kind = StatementKind::Set;
    } else if (command == "PROBABILITY") {
        meaning.kind = StatementKind::Probability;
    } else if (command == "INCLUDE") {
        meaning.kind = StatementKind::RunFile;
        meaning.run_file = std::string(core::trim(statement.substr(meaning.word_end)));
    } else if (core::starts_with_ignoring_case(statement, "VIEW")) {
        // Only four letters are compared, so VIEWX lands here too.
        meaning.kind = StatementKind::View;
    } else if (command == "DEL" || command == "DELETE") {
        meaning.kind = StatementKind::Delete;
    } else {
        meaning.kind = StatementKind::Command;
    }
    return meaning;
}

}  // namespace kalv::session
