// The SET statement: page size, limits, colours, the time report, overwriting,
// page breaks, lower-case names, the data directory and a run file to run.
#pragma once

#include <optional>
#include <string>

namespace kalv::session {

// Parses `statement` (the SET statement with the word SET blanked, or the
// settings file's record with it) as StatementText and applies the keywords
// given. A keyword error goes to the replacement prompt; a cancelled prompt
// leaves AbortFlag set and no setting changed.
void apply_set_statement(const std::string& statement);

// The data directory (DP=, with its closing '/') and the run file (MS=)
// that the same statement names, read as apply_set_statement reads it but
// neither applied nor asked about; nothing when the statement holds an
// error. Empty texts for keywords not given.
struct SetStatementFiles {
    std::string data_directory;
    std::string run_file;
};
std::optional<SetStatementFiles> set_statement_files(const std::string& statement);

}  // namespace kalv::session
