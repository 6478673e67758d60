// Labels of category codes, from the dictionary copy of an input unit set and
// from the LABEL statements of its loaded recode set, and the dictionary
// listing that shows variable records and their labels.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::core {

struct LoadedRecodeSet;

// ListingTitle: the heading of the next dictionary listing; column 1 is its
// carriage control.
struct ListingTitle {
    std::string text = std::string(20, ' ');
    bool pending = false;  // printed before the next dictionary record
};

ListingTitle& listing_title();

// Makes `recode` (or none) the loaded recode set whose LABEL statements
// get_code_labels reads for input unit set `set`; the caller keeps it alive.
void set_code_label_recode_set(int set, const LoadedRecodeSet* recode);

// Labels (16 characters each) of a variable's codes. count > 0: the labels of
// codes[0..count-1], blank when a code has none. count < 0: codes and labels
// receive every labelled code, at most -count, and count the number found.
void get_code_labels(int set, int variable, int& count, std::vector<int>& codes,
                     std::vector<std::string>& labels);

// Prints DictionaryRecordText as one line of the dictionary listing, under the
// pending heading.
void print_dictionary_record();

// count > 0: the label pairs of records[0..count-1]; 0: one empty line;
// count < 0: records[0] as the text of a LABEL statement. Ends with an empty line.
void print_label_list(std::span<const std::string> records, int count);

// Sets the title (up to 20 characters) and marks it pending.
void set_listing_title(std::string_view title);

}  // namespace kalv::core
