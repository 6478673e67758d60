// The sort service behind SORTDATA: sorts the data file assigned to DATAIN by
// up to 20 key variables and writes the sorted records to DATAOUT. Commands
// that need their data in key order sort into the scratch data file "-ZRX02".
#pragma once

#include "resources/sortdata_keywords.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace kalv::core {

inline constexpr int kMaxSortKeys = resources::kSortdataKeyCount;
// The scratch data file that commands reading their data in key order sort into.
inline constexpr std::string_view kSortScratchFile = "-ZRX02";

// The sort's state: the last keys are kept for the session.
struct SortModuleData {
    std::array<int, kMaxSortKeys> keys{};  // variable numbers, first key first
    int key_count = 0;
    int dictionary_record_length = 0;  // above 0: headerless fixed records of this length
    int record_length = 0;
    int longest_record_end = 0;        // the record length of text data
    int key_length = 0;
    int record_count = 0;
    int invalid_key_count = 0;         // key fields that could not be read
};

SortModuleData& sort_module_data();

// Sorts DATAIN into DATAOUT. key_count 0 is the SORTDATA command (the keys
// come from dialog 141 or the option statement); 1-20 sorts by the first
// key_count entries of keys. AbortFlag on failure.
void sort_data_file(std::span<const int> keys, int key_count);

// The option statements a run file gives the SORTDATA command, read as it
// reads them (up to the one that names keys) and taken for nothing: for a
// look over a run before it runs.
void look_over_sortdata_lines();

// Deletes the scratch data file "-ZRX02" in the data directory, without a word.
void delete_sort_scratch_file();
// For a batch run that ends at once (stop_batch_run), when no guard's
// restore will run: deletes the scratch file while a SortScratchGuard holds
// it (its unit closed first), else nothing.
void delete_sort_scratch_in_use();

// A command's sort of its input into "-ZRX02": remembers DATAIN and DATAOUT,
// sorts through the scratch file and makes it DATAIN; on every way out
// (success, a failed sort, any later failure) the scratch file goes and both
// units get their earlier files back (DATAOUT none when it had none).
class SortScratchGuard {
public:
    SortScratchGuard() = default;
    SortScratchGuard(const SortScratchGuard&) = delete;
    SortScratchGuard& operator=(const SortScratchGuard&) = delete;
    ~SortScratchGuard() { restore(); }

    // Sorts DATAIN by the first key_count keys into "-ZRX02" and assigns it to
    // DATAIN. False (AbortFlag, units already restored) when that failed.
    bool sort(std::span<const int> keys, int key_count);
    // DATAIN is the sorted scratch file.
    bool sorted() const { return active_; }
    // Deletes the scratch file and puts both units back; AbortFlag is kept.
    void restore();

private:
    bool active_ = false;
    std::string datain_;
    std::string dataout_;
};

// The sort's numeric keys: 8 bytes whose plain (unsigned) byte order is the
// numeric order of the values; a value that could not be read sorts after
// every number.
inline constexpr int kNumericSortKeyWidth = 8;
void encode_numeric_sort_key(double value, char* out);
void encode_unreadable_sort_key(char* out);

}  // namespace kalv::core
