// Files of the data directory named by wildcard patterns.
#pragma once

#include <string>

namespace kalv::core {

// Deletes the files matching a wildcard pattern (relative patterns lie in the
// data directory). Report mode 2 names the file, 1 prints the count, 0 nothing.
void delete_data_files(const std::string& pattern, int report_mode);

}  // namespace kalv::core
