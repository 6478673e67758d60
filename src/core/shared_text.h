// The session's text work buffers. Any call may overwrite them.
#pragma once

#include <string>

namespace kalv::core {

struct SharedTextBuffers {
    std::string MessageText;       // the message being built; also carries a correlation request
    std::string StatementText;     // the current statement
    std::string StatementLogLine;  // the statement-log line being built
    std::string FileNameText;      // the file name being opened
    std::string AuxFileNameText;   // the file VIEW opens
    std::string FilterText;        // the filter statement as written
};

SharedTextBuffers& shared_text();

}  // namespace kalv::core
