// The copy of the selected variables' dictionary records that GETDIC keeps
// for an input unit set: 80-character records read back in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kalv::core {

struct DictionaryScratchCopy {
    bool exists = false;               // GETDIC made one for the set
    std::vector<std::string> records;  // 80 characters each
    std::size_t next = 0;              // the record read next; 0 after a rewind
};

// The copy of input unit set 1 or 2.
DictionaryScratchCopy& dictionary_scratch_copy(int set);

// Reads the set's next copied record into DictionaryRecordText: 'R' gives -1,
// 'T' 0, any other kind 1; an 'M' record, the end of the copy or a set
// without a copy rewinds it and gives 2.
int classify_next_dictionary_record(int set);

}  // namespace kalv::core
