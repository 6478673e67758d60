/*
 * Turns the argument vector into one process-wide options object and builds the run's file names
 * from the base path held there. parse_engine_arguments has to come first: run_file_name cuts the
 * base path at the position stored by that call, and build_data_file_path resolves relative names
 * against the same path. After reset_engine_options the base path is empty, so run_file_name
 * yields just a dot and the extension.
 */
#include "impute/runtime/engine_options.h"

#include <strings.h>

#include "impute/runtime/fp_traps.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/text.h"

namespace impute::runtime {
namespace {

EngineOptions options;

// A dot counts only after the last slash: in "/a.b/survey" the last dot is at 2, before the
// component's start at 5, so the result is the length, 11.
std::size_t find_extension_position(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    return (dot == std::string::npos || dot < start) ? path.size() : dot;
}

}  // namespace

const EngineOptions& engine_options() { return options; }

void reset_engine_options() { options = EngineOptions{}; }

void parse_engine_arguments(int argc, char** argv) {
    // The guard refuses such a run before the procedure starts; a direct call
    // ends the run the same way, without a message.
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) end_run_silently(RunExitCode::Error);

    options = EngineOptions{};
    options.base_path = argv[1];
    // Words without a leading slash and unknown switches are passed over without a message; case
    // does not matter, and repeating a switch changes nothing.
    for (int i = 2; i < argc; ++i) {
        const char* word = argv[i];
        if (word == nullptr || word[0] != '/') continue;
        const char* name = word + 1;
        if (strcasecmp(name, "BATCH") == 0) {
            options.batch = true;
        } else if (strcasecmp(name, "COMMAND") == 0) {
            options.command = true;
        } else if (strcasecmp(name, "DEBUG") == 0 || strcasecmp(name, "TEST") == 0) {
            options.test = true;
        } else if (strcasecmp(name, "SAS") == 0) {
            options.sas = true;
        }
    }
    options.extension_position = find_extension_position(options.base_path);
    enable_fp_traps();
}

std::string run_file_name(std::string_view extension) {
    std::string name = options.base_path.substr(0, options.extension_position);
    name += '.';
    name += extension;
    return name;
}

std::string build_data_file_path(std::string_view folder, std::string_view name,
                                 std::string_view extension) {
    std::string directory = copy_token(folder, 0, 1);
    std::string file = copy_token(name, 0, 1);
    for (std::string* text : {&directory, &file}) {
        for (char& c : *text) {
            if (c == '\\') c = '/';
        }
    }
    std::string joined = file;
    if (!directory.empty()) {
        joined = directory;
        if (joined.back() != '/') joined += '/';
        joined += file;
    }

    std::string out;
    if (!joined.empty() && joined.front() == '/') {
        out = joined;
    } else {
        std::string folder_of_base = options.base_path;
        std::string rest = joined;
        auto drop_last_component = [](std::string& path) {
            const std::size_t slash = path.rfind('/');
            path.erase(slash == std::string::npos ? 0 : slash);
        };
        if (rest.rfind("./", 0) == 0) {
            rest.erase(0, 2);
        } else {
            // Each "../" costs one component, and the cut at the last slash below takes one more:
            // "/j/w/survey.set" with "../d/x.dat" becomes "/j/w", then "/j/" plus "d/x.dat".
            while (rest.rfind("../", 0) == 0) {
                rest.erase(0, 3);
                drop_last_component(folder_of_base);
            }
        }
        const std::size_t slash = folder_of_base.rfind('/');
        // With no slash left in the base path, the name stays relative to the working directory.
        out = slash == std::string::npos ? rest : folder_of_base.substr(0, slash + 1) + rest;
    }

    if (!extension.empty()) {
        const std::size_t slash = out.rfind('/');
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        const std::size_t dot = out.rfind('.');
        if (dot != std::string::npos && dot >= start) out.erase(dot);
        out += '.';
        out += extension;
    }
    return out;
}

}  // namespace impute::runtime
