// Loading a module beside the program (kalvenstat's window, impute's
// window): a shared library that holds a window and the GUI libraries it
// needs, loaded only when a window opens, so that batch runs map no GUI
// library. Before it is loaded it is checked, and the very file checked is
// the one loaded. Both programs link this; neither includes Qt for it.
#pragma once

#include <string>

namespace kalv::platform {

// DISPLAY or WAYLAND_DISPLAY names a display: a desktop session.
bool display_present();

// Whether an interactive start tries to open its window: on a desktop
// (display_present), or when its command line asks for the window
// (--window) and a display or a platform of Qt's own is named
// (QT_QPA_PLATFORM: offscreen, for the tests). A platform that shows the
// window to nobody (offscreen, minimal), which containers and CI often set,
// opens one only when asked, with a display too: nobody could see it, and
// the program would wait for good. When not, `why` says why in a few words.
bool window_to_be_tried(bool asked, std::string& why);

// What both programs say when no window can open, for the same reasons.
inline constexpr const char* kNoWindowBuilt = "this build has no window (it was built without Qt 6)";
inline constexpr const char* kNoDisplay = "no display for the window (DISPLAY and WAYLAND_DISPLAY are not set)";
// A module missing at `path`, and one that could not be loaded.
std::string module_missing_reason(const std::string& path);
std::string module_not_loaded_reason(const std::string& problem);

// The file `name` in the running program's own folder; empty when that
// folder is unknown. A module is never looked for anywhere else.
std::string path_beside_program(const char* name);

// True when something is at `path` (it is not loaded to tell).
bool module_present(const std::string& path);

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

// Loads the module at `path`, the very file that was checked, for the life
// of the program, and returns its symbol `entry`; nullptr, with `problem`
// saying why, when it can't be loaded.
void* load_checked_module(const std::string& path, const char* entry, std::string& problem);

}  // namespace kalv::platform
