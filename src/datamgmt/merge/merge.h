// MERGE: joins two data files, each with its dictionary (DICTIN1/DATAIN1 and
// DICTIN2/DATAIN2), sorted by up to ten ID variables, into one record per
// key: the intersection, the union or every record of file 1, with the
// unmatched part padded; a union of equal variable lists stacks the files.
// The new dictionary and data file become DICTIN and DATAIN.
#pragma once

#include "resources/merge_keywords.h"

#include <string>
#include <vector>

namespace kalv::datamgmt {

using resources::kMergeMaxIds;

enum class MergeMatch { Intersection = 1, Union = 2, FileOne = 3 };
enum class MergePad { Md1 = 1, Md2 = 2, Nines = 3 };

// The command's private block, kept for the session.
struct MergeModuleData {
    std::vector<int> IdVariables;    // the key, in the order given
    std::vector<int> FileOneVariables;  // ascending
    std::vector<int> FileTwoVariables;  // ascending
    MergeMatch Match = MergeMatch::Intersection;
    int RenumberStart = 0;           // 0: the input numbers stay
    MergePad Pad = MergePad::Md1;
    bool ManyToOne = false;          // DUP
    bool PrintUnmatched = false;     // PRINT=NOMA
    int InputListing = 0;            // 0 none, 1 DI, 2 CODE
    int OutputListing = 0;           // 0 none, 1 OUTD, 2 OUTC
    bool Stacking = false;           // a union of equal lists without renumbering
};

MergeModuleData& merge_module_data();

// The two unit sets once they are open: each set's ascending fields lie from
// byte 1 of CaseValues (widths W1, W2), its key fields right after them.
struct MergeLayout {
    int SetOne = 0;
    int SetTwo = 0;
    int CountOne = 0;              // C1: set 1's ascending entries (file-1 and ID variables)
    int CountTwo = 0;              // C2
    std::vector<int> IdPositions;  // each ID's entry among set 1's ascending entries
    std::vector<int> KeyWidths;    // of each key field
    int KeyWidth = 0;              // K
    int WidthOne = 0;              // L1
    int WidthTwo = 0;              // L2
};

// Counts of the match pass, for the report.
struct MergeCounts {
    long long ReadOne = 0;
    long long ReadTwo = 0;
    long long Written = 0;
    long long UnmatchedOne = 0;
    long long UnmatchedTwo = 0;
};

// The command entry.
void run_merge_command();

// Reads the option statement (run file) or dialog 184 into the module block.
// AbortFlag on failure or cancel.
void read_merge_options();

// Dialog 184; AbortFlag on cancel.
void read_merge_dialog();

// Writes DICTOUT for the merged record and builds the two padding records.
// AbortFlag on failure.
void write_merge_dictionary(const MergeLayout& layout, std::string& padding_one, std::string& padding_two);

// The match pass over both data files into DATAOUT. AbortFlag on an ID order
// error or a read or write failure.
void merge_cases(const MergeLayout& layout, const std::string& padding_one, const std::string& padding_two,
                 MergeCounts& counts);

}  // namespace kalv::datamgmt
