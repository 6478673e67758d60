// The listing of a whole dictionary file, as commands that write a dictionary
// show their output: each variable record, and with labels the value-label
// records of each variable after its record.
#pragma once

#include <functional>
#include <string_view>

namespace kalv::core {

// Lists the dictionary assigned to the unit (the held output that waits for
// it, when one does) under `title` (column 1 its carriage control): every
// variable record, and at listing level 2 (kListRecordsAndLabels) each
// variable's label records after it, however many. The listing stops at the
// trailer ('M'). Level 0 lists nothing. AbortFlag on a read failure or a
// cancelled page.
void list_dictionary_file(std::string_view unit_name, std::string_view title, int listing_level);
// The same for the variables whose numbers `selected` accepts (with their
// label records); the others are passed over.
void list_dictionary_file(std::string_view unit_name, std::string_view title, int listing_level,
                          const std::function<bool(int)>& selected);

}  // namespace kalv::core
