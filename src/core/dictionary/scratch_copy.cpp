/*
 * Steps through the dictionary records held in memory for either input unit set, leaving each in
 * the shared record text and returning its kind as a number.
 */
#include "core/dictionary/scratch_copy.h"

#include "core/dictionary/dictionary_records.h"

#include <array>

namespace kalv::core {
namespace {

constexpr int kEndOfCopy = 2;

std::array<DictionaryScratchCopy, 2>& copies() {
    static std::array<DictionaryScratchCopy, 2> sets;
    return sets;
}

bool is_unit_set(int set) { return set == 1 || set == 2; }

}  // namespace

DictionaryScratchCopy& dictionary_scratch_copy(int set) {
    // Only sets 1 and 2 exist; any other number reaches set 1's copy.
    return copies()[set == 2 ? 1 : 0];
}

int classify_next_dictionary_record(int set) {
    if (!is_unit_set(set)) return kEndOfCopy;
    DictionaryScratchCopy& copy = dictionary_scratch_copy(set);
    // At the end the shared text keeps its earlier content, and the following call starts again at
    // record 0.
    if (!copy.exists || copy.next >= copy.records.size()) {
        copy.next = 0;
        return kEndOfCopy;
    }
    std::string& text = dictionary_record_text();
    text = copy.records[copy.next++];
    // Shorter records gain blanks, so text[0] is a blank for an empty one, giving 1.
    text.resize(kDictionaryRecordLength, ' ');
    switch (text[0]) {
        case 'R': return -1;
        case 'T': return 0;
        case 'M':
            copy.next = 0;
            return kEndOfCopy;
        default: return 1;
    }
}

}  // namespace kalv::core
