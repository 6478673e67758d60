// The desktop window of an interactive session (Qt 6 Widgets). This header
// is free of Qt. The program loads the window as a module (module_entry.cpp);
// the desktop tests and the screenshot tool link it in and offer it.
#pragma once

#include <string>

#include "platform/desktop/display_check.h"

namespace kalv::platform::desktop {

// Lets the session open the linked-in window (platform::open_window).
void offer_window();

}  // namespace kalv::platform::desktop
