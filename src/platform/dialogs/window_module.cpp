#include "platform/dialogs/window_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace kalv::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEntryName = "kalv_window_factory";

// The module is looked for only in the program's own folder: never in the
// working directory or a path from outside.
fs::path module_path() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) return {};
    return program.parent_path() / kWindowModuleName;
}

}  // namespace

bool window_module_present() {
    const fs::path path = module_path();
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

WindowFactory load_window_module(std::string& problem) {
    const fs::path path = module_path();
    if (path.empty()) {
        problem = "the program's folder is unknown";
        return nullptr;
    }
    // Every symbol is bound now, so that a module that does not fit this
    // program fails here rather than when the window calls into it. The
    // module stays loaded for the life of the program: Qt is not made to be
    // unloaded.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        problem = why != nullptr ? why : path.string() + ": cannot be loaded";
        return nullptr;
    }
    void* entry = dlsym(module, kEntryName);
    if (entry == nullptr) {
        problem = path.string() + ": no " + kEntryName;
        return nullptr;
    }
    return reinterpret_cast<decltype(&kalv_window_factory)>(entry)();
}

}  // namespace kalv::platform
