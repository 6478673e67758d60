// Files of the data directory named by wildcard patterns, and the check of
// the line ends of a text data file.
#pragma once

#include <string>
#include <string_view>

namespace kalv::core {

// Deletes the files matching a wildcard pattern (relative patterns lie in the
// data directory). Report mode 2 names the file, 1 prints the count, 0 nothing.
// The open print file and the run's own temporaries are never deleted; the
// print file, matched, is named as kept.
void delete_data_files(const std::string& pattern, int report_mode);

// A text record still holding a CR (the line reader drops the one before an
// LF) comes from a file with CR line ends, which would read as one record:
// reported with the name of the file assigned to the unit, AbortFlag. True
// when refused. The name is looked up only then: a pass checks every record.
bool refuse_cr_line_ends(std::string_view record, std::string_view unit_name);

}  // namespace kalv::core
