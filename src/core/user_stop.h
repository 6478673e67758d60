// Ctrl-C during a command: the command stops where it next asks.
#pragma once

namespace kalv::core {

// True once after the user pressed Ctrl-C: "Stopped by the user" is in the
// listing and AbortFlag is set, so that the command ends abnormally.
bool stopped_by_user();

}  // namespace kalv::core
