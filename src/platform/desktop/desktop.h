// The desktop window of an interactive session (Qt 6 Widgets). This header
// is free of Qt; a build without Qt links a stand-in that offers no window.
#pragma once

namespace kalv::platform::desktop {

// Lets the session open the window (platform::open_window); the program's
// main calls it once.
void offer_window();

}  // namespace kalv::platform::desktop
