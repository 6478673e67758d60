// The help viewer.
#pragma once

#include <string_view>

namespace kalv::core {

// Shows help/TOPIC.txt of the program directory in the desktop window's
// viewer, or through the pager, waiting for it; a missing page gets "No help
// page for TOPIC".
void show_help_topic(std::string_view topic);

}  // namespace kalv::core
