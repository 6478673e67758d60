// Whether a window can open, tried before Qt starts (Qt ends the program
// when it can't). Free of Qt; kalvenstat's window and impute's window both
// link it.
#pragma once

#include <string>

namespace kalv::platform::desktop {

// Blank when the display Qt would use can be opened; else why not, in a few
// words ("DISPLAY=:99: the display cannot be opened"). Tried before Qt starts, which
// would end the program.
std::string unreachable_display();

// Blank when Qt can start its platform for the window, tried in a child
// process, or when Qt runs in this process already; else why not
// ("Qt cannot start the window's platform "vnc" (QT_QPA_PLATFORM)"). Qt ends
// the program when its platform plugin can't be loaded or started.
std::string platform_cannot_start();

}  // namespace kalv::platform::desktop
