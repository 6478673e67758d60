// The run's options and base path, read from the engine's arguments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace impute::runtime {

// One per process, rebuilt by every run.
struct EngineOptions {
    std::string base_path;              // argument 1, held whole
    std::size_t extension_position = 0; // last '.' of the last path component, or the end
    bool batch = false;                 // /BATCH: no run window to mirror the log into
    bool command = false;               // /COMMAND: the setup came from the shell's command line
    bool test = false;                  // /DEBUG or /TEST
    bool sas = false;                   // /SAS
};
const EngineOptions& engine_options();

// First action of the procedure: fills the options from argv[1] onwards, then
// turns the floating-point traps on.
void parse_engine_arguments(int argc, char** argv);

// The base path with ".extension" written at the extension position
// ("/j/survey.set" and "lst" give "/j/survey.lst").
std::string run_file_name(std::string_view extension);

// A data file named in the control file, resolved against the base path's
// folder: folder and name (either may be empty) are joined, backslashes read as '/';
// an absolute result stands, a relative one replaces the base path's last
// component after dropping a leading "./" or each leading "../" with one more
// component. A non-empty extension replaces the last component's own.
std::string build_data_file_path(std::string_view folder, std::string_view name,
                                 std::string_view extension);

// Forgets the previous run's options (called when a run begins).
void reset_engine_options();

}  // namespace impute::runtime
