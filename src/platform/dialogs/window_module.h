// The window's module: a shared library beside the program that holds the
// desktop window and the GUI libraries it needs. It is built against the
// program's own symbols (the program exports them), so that it shares the
// program's state instead of carrying copies of it.
#pragma once

#include <memory>
#include <string>

#include "platform/modules/module_loader.h"

namespace kalv::platform {

class WindowBackend;

// Opens the window; nullptr, with `problem` saying why in a few words, when
// it can't (its display can't be reached).
using WindowFactory = std::unique_ptr<WindowBackend> (*)(std::string& problem);

// The module's file name, in the program's folder.
inline constexpr const char* kWindowModuleName = "kalvenstat-window.so";

// True when this program was built with its window (Qt 6 was found), so
// that a module missing beside it was lost, not never made.
bool window_module_built();

// Where the module is looked for: the program's folder; empty when that
// folder is unknown.
std::string window_module_path();

// True when something is at the module's name beside the program (it is not
// loaded to tell).
bool window_module_present();

// Loads the module, the very file that was checked, and returns its window
// factory; nullptr, with `problem` saying why, when it can't be loaded.
WindowFactory load_window_module(std::string& problem);

}  // namespace kalv::platform

// The module's entry, looked up by this name.
extern "C" kalv::platform::WindowFactory kalv_window_factory();
