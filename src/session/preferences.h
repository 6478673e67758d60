// The Preferences dialog of the Command Screen and the settings file it and
// the Command Screen's Save button write.
#pragma once

#include <string>

namespace kalv::session {

// Shows Preferences and returns the SET statement built from its fields
// (stored as the settings file when asked); empty on Cancel.
std::string show_preferences();

// Stores the data directory in the settings file, keeping its other settings.
void save_data_directory_setting();

}  // namespace kalv::session
