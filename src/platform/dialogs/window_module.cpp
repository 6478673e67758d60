/*
 * Finds the window module beside the program and gets the window factory from its entry function.
 */
#include "platform/dialogs/window_module.h"

namespace kalv::platform {
namespace {

constexpr const char* kEntryName = "kalv_window_factory";

}  // namespace

bool window_module_built() {
#if KALV_WINDOW_MODULE_BUILT
    return true;
#else
    return false;
#endif
}

std::string window_module_path() { return path_beside_program(kWindowModuleName); }

bool window_module_present() { return module_present(window_module_path()); }

WindowFactory load_window_module(std::string& problem) {
    void* entry = load_checked_module(window_module_path(), kEntryName, problem);
    if (entry == nullptr) return nullptr;
    // The entry is not the factory itself but a function returning it, hence the call; the cast
    // takes its type from the declaration.
    return reinterpret_cast<decltype(&kalv_window_factory)>(entry)();
}

}  // namespace kalv::platform
