// The statement loop's state that core services read: where statements come
// from, whether the session runs in batch, the current command. The statement
// loop writes it.
#pragma once

#include <string>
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
// Sets BatchModeFlag and tells the platform, whose boxes never wait in batch
// and whose unanswered messages a batch print file records.
void set_batch_mode(bool batch);

}  // namespace kalv::core
