// The files this process writes only for a while (the temporaries of staged
// outputs, scratch files, the session's folder), kept where a signal handler
// can reach them: a stop that ends the program at once still removes them.
#pragma once

#include <string>

namespace kalv::platform {

// `path` is a temporary of this process from now on, until forget_temporary
// (a name more than 64 at once, or longer than a path can be, is not kept:
// it goes only when the program ends normally).
void note_temporary(const std::string& path);
// `path` is no temporary any more: it was put in place, kept or removed.
void forget_temporary(const std::string& path);
// The session's private folder, emptied and removed with the temporaries.
void note_temporary_folder(const std::string& path);
void forget_temporary_folder();

// Removes every temporary noted, then empties and removes the folder.
// Async-signal-safe: for the handler of a stop that ends the program at once.
void remove_temporaries_now();

}  // namespace kalv::platform
