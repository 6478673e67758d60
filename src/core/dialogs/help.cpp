#include "core/dialogs/help.h"

namespace kalv::core {

void show_help_topic(std::string_view) {}

}  // namespace kalv::core
