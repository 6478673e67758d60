// The shared control numbers now live in resources/common_controls.h; this
// name stays only until the last commands move to it.
#pragma once

#include "resources/common_controls.h"

namespace kalv::core {
namespace controls = resources::common;
}  // namespace kalv::core
