// The new dictionary of a data-management command: DICTOUT written as a held
// output (it takes its file's place only when the command ends normally),
// fixed 80-byte records after a header that gives a data record length of 0.
#pragma once

#include "core/dictionary/dictionary_records.h"
#include "core/files/logical_files.h"

#include <functional>

#include <string>
#include <string_view>

namespace kalv::datamgmt {

class DictionaryOutput {
public:
    // Opens DICTOUT and writes the header record; AbortFlag on failure.
    DictionaryOutput();
    // A dictionary not kept is dropped.
    ~DictionaryOutput();
    DictionaryOutput(const DictionaryOutput&) = delete;
    DictionaryOutput& operator=(const DictionaryOutput&) = delete;

    // Writes one record; nothing once a write failed (AbortFlag).
    void write(std::string_view record);
    // Closes DICTOUT, keeping what was written.
    void keep();
    // For writers that take the file itself (value labels from a LABELS text).
    core::LogicalFile& file() { return file_; }

private:
    core::LogicalFile file_;
};

// True when output records ending at `record_end` (a sum of widths, never
// wrapped) fit a data file; otherwise reports "Record length exceeds maximum
// allowed" and sets AbortFlag.
bool record_length_fits(long long record_end);

// A record that follows a variable record (a value label), given the number
// and reference of its variable in columns 2-11 and its sequence (10, 20,
// ...) in columns 76-80.
std::string renumbered_follower(std::string_view record, int number, int ref, int sequence);

// Writes the variables of the set's dictionary copy that `take` accepts,
// each followed by its label records (renumbered_follower). `take` gets the
// decoded variable record (an 'R' record's number negative) and returns
// false to leave the variable out, or gives it its output fields and returns
// true. The copy is read from its start again afterwards.
void write_copied_variables(int set, DictionaryOutput& output,
                            const std::function<bool(core::DictionaryVariable&)>& take);

}  // namespace kalv::datamgmt
