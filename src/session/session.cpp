#include "session/session.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/output_window.h"

#include <cctype>
#include <fstream>
#include <string>

namespace kalv::session {
namespace {

constexpr int kExitRunfileMissing = 10;
constexpr int kExitNotACommand = 20;
constexpr int kExitPrintFileFailed = 50;

// In batch every stop leaves an empty marker file in the current directory.
int stop_batch(int code) {
    std::ofstream(platform::current_directory() + "KALV_STOP" + std::to_string(code));
    core::close_print_file();
    return code;
}

std::string first_word_upper(const std::string& line) {
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') break;
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return word;
}

// Until the statement loop exists, a run file may hold only TEST statements.
int run_batch(const std::string& runfile, const std::string& printfile) {
    std::ifstream in(platform::resolve_existing_path(runfile), std::ios::binary);
    if (!in) return stop_batch(kExitRunfileMissing);
    if (!printfile.empty()) {
        if (!core::open_print_file(printfile, false)) return stop_batch(kExitPrintFileFailed);
        core::listing_state().OutputUnit = core::kPrintFileUnit;
    }
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string word = first_word_upper(line);
        if (word.empty() || word == "TEST") continue;
        core::beep();
        platform::message_box("ERROR", "Not a recognizable command.",
                              platform::BoxIcon::Warning, platform::BoxButtons::Ok);
        return stop_batch(kExitNotACommand);
    }
    core::close_print_file();
    return 0;
}

}  // namespace

int run_session(int argc, char** argv) {
    core::SessionSettings& settings = core::session_settings();
    settings.PageLength = -1;
    settings.PageWidth = -1;
    if (argc < 2) {
        platform::write_diagnostic(
            "kalvenstat: the interactive session is not available yet; "
            "usage: kalvenstat RUNFILE [PRINTFILE]");
        return 0;
    }
    core::set_batch_mode(true);
    platform::delete_matching_files(platform::current_directory() + "KALV_STOP*");
    settings.PageWidth = 256;
    settings.PageLength = 32000;
    return run_batch(argv[1], argc > 2 ? argv[2] : "");
}

}  // namespace kalv::session
