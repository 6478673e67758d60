/*
 * Keeps one settings object for the program, built on first call.
 */
#include "core/session_settings.h"

namespace kalv::core {

SessionSettings& session_settings() {
    static SessionSettings settings;
    return settings;
}

}  // namespace kalv::core
