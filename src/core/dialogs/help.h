// The help viewer.
#pragma once

#include <string_view>

namespace kalv::core {

// Shows a help topic. (Does nothing until the help pages exist.)
void show_help_topic(std::string_view topic);

}  // namespace kalv::core
