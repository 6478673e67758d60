// The statement loop's state that core services read: where statements come
// from, whether the session runs in batch, the current command. The statement
// loop writes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

// Statement sources.
inline constexpr int kCommandScreenSource = 5;
inline constexpr int kMainRunfileSource = 1;
inline constexpr int kSourceFileSource = 2;
inline constexpr int kKeyboardSource = 0;

struct SessionState {
    int StatementSourceUnit = kCommandScreenSource;
    bool BatchModeFlag = false;
    bool CommandFailedFlag = false;     // the previous command failed or was cancelled
    std::string RunfileName;            // the main run file; empty when none
    std::string PrintOutputFileName;    // the print file named at start-up or on the Command Screen
    std::string CurrentCommandName;     // upper case, at most 17 characters
    std::string JobTitle;               // at most 100 characters; blanked before every statement
    std::string CitationLine;           // printed when a print file is closed
    std::string ProgramDirectory;       // ends with '/'
    std::vector<std::string> RunfileList;  // INCLUDE run files, oldest first, at most 5
    std::vector<std::string> RecentOutputList;  // files viewed so far, at most 5
    char CsvDelimiter = ',';            // ';' where the locale writes a decimal comma
};

SessionState& session_state();

// How to avoid an output that exists when it was not named by its own unit
// (DATAOUT=...): "give OUT another name" after OUT=, or what a command that
// names its outputs itself says. It holds while the unit keeps its file; an
// empty `change` forgets it.
void note_output_naming(std::string_view unit, std::string change);
// The change noted for the unit's present file; empty when none.
std::string output_naming_change(std::string_view unit);
// Sets BatchModeFlag and tells the platform, whose boxes never wait in batch
// and whose unanswered messages a batch print file records.
void set_batch_mode(bool batch);

}  // namespace kalv::core
