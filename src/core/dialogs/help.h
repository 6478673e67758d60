// The help viewer.
#pragma once

#include <string_view>

namespace kalv::core {

// Shows help/TOPIC.txt of the program directory through the pager and waits
// for it; a missing page gets "No help page for TOPIC".
void show_help_topic(std::string_view topic);

}  // namespace kalv::core
