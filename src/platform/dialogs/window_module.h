// The window's module: a shared library beside the program that holds the
// desktop window and the GUI libraries it needs. It is built against the
// program's own symbols (the program exports them), so that it shares the
// program's state instead of carrying copies of it.
#pragma once

#include <memory>
#include <string>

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

// Blank when the file at `path` is a regular file and a whole shared object
// of this machine's kind, as far as loading it maps it: its program headers
// and segments, and its section headers, which come last, lie within the
// file. Else why not. A pipe at `path` is not opened.
std::string incomplete_module(const std::string& path);

// Blank when the module at `path` matches the digest the build wrote beside
// it (module_digest.h); else why not: the digest is missing or is none, or
// the module was damaged or changed since it was built.
std::string unverified_module(const std::string& path);

// Blank when nobody but the program's own user (or root) can change the
// module at `path` or put another file at its name: the module and the
// program's folder belong to one of them, and no other user may write
// them (a group of the owner alone may). Else why not.
std::string changeable_by_others(const std::string& path);

// The module at `path` opened once, for loading, after every check above
// passed through that one open: its descriptor, which the caller closes;
// -1, with `problem` saying why, otherwise.
int open_checked_module(const std::string& path, std::string& problem);

// The name that reaches the file open at `fd` itself, whatever stands at its
// own name by then: /proc/self/fd/N.
std::string descriptor_path(int fd);

// Loads the module, the very file that was checked, and returns its window
// factory; nullptr, with `problem` saying why, when it can't be loaded.
WindowFactory load_window_module(std::string& problem);

}  // namespace kalv::platform

// The module's entry, looked up by this name.
extern "C" kalv::platform::WindowFactory kalv_window_factory();
