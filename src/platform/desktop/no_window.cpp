// The stand-in of a build without Qt: no window is offered, so every
// interactive session runs in the terminal and says so at start-up.
#include "platform/desktop/desktop.h"

namespace kalv::platform::desktop {

void offer_window() {}

}  // namespace kalv::platform::desktop
