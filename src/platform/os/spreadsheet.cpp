/*
 * Builds the command that opens a file in a spreadsheet program, and runs it until it ends. The
 * words of KALV_SPREADSHEET replace the whole default command, so `separator` then has no effect.
 * Otherwise soffice gets a profile directory as a file URL and, for a CSV file, an import filter.
 * edit_in_spreadsheet_program creates that directory where needed before run_program_and_wait
 * takes over.
 */
#include "platform/os/spreadsheet.h"

#include "platform/os/process.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace kalv::platform {
namespace {

// Where our own Calc profile lives: the user's configuration directory.
std::string profile_directory() {
    std::string base;
    // A relative XDG_CONFIG_HOME is passed over: the file URL built from this needs an absolute
    // path.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.config";
    } else {
        base = "/tmp";
    }
    return base + "/kalvenstat/calc-profile";
}

// A path as a file URL: every byte but the unreserved ones and '/' as %XX.
std::string file_url(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += c;
        } else {
            // High half first: a blank (0x20) becomes %20, and a two-byte UTF-8 character such as
            // C3 A9 becomes %C3%A9.
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0x0F];
        }
    }
    return url;
}

bool is_csv(std::string_view path) {
    if (path.size() < 4) return false;
    std::string extension(path.substr(path.size() - 4));
    // Lower case on a copy, so "DATA.CSV" counts as well.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".csv";
}

}  // namespace

std::vector<std::string> spreadsheet_command(const std::string& path, char separator) {
    std::vector<std::string> argv = environment_command("KALV_SPREADSHEET");
    if (argv.empty()) {
        argv = {"soffice", "--calc", "--nologo", "--norestore",
                "-env:UserInstallation=" + file_url(profile_directory())};
        // The options begin with the separator's character code: ';' gives
        // "59,34,76,1,,0,true,false".
        if (is_csv(path)) {
            // Separator, double quote, UTF-8 (76), from line 1, quoted fields
            // as text (so "0012" stays text), no special-number detection.
            argv.push_back("--infilter=Text - txt - csv (StarCalc):" +
                           std::to_string(static_cast<unsigned char>(separator)) + ",34,76,1,,0,true,false");
        }
    }
    argv.push_back(path);
    return argv;
}

bool edit_in_spreadsheet_program(const std::string& path, char separator, const std::function<void()>& started) {
    const std::vector<std::string> argv = spreadsheet_command(path, separator);
    // Also true when KALV_SPREADSHEET itself begins with the bare word soffice, but not for a full
    // path to it.
    if (argv.size() > 1 && argv.front() == "soffice") {
        std::error_code ignored;
        // A failure here does not keep the program from being started.
        std::filesystem::create_directories(profile_directory(), ignored);
    }
    // An exit status such as 1, or an end by a signal (128 and up), still counts as started; only
    // -1 does not.
    return run_program_and_wait(argv, started) >= 0;
}

}  // namespace kalv::platform
