// The pieces of a QUORVEX run: the package's setup and exchange data, the
// driver's start, the step listings and logs it leaves, and the dictionaries
// of the imputed data and of the REGRESS outputs. All files of one run lie in
// the data directory and are named from the root name.
#pragma once

#include "imputation_bridge/quorvex.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalv::imputation_bridge {

// One name per analysis variable as the setup and the annotated listings
// write it: "V" (or "R" for a recode variable) and the number, blank-padded
// to 8 characters.
using SetupNames = std::vector<std::string>;
SetupNames make_setup_names(const QuorvexOptions& options);

// <dir><root> + suffix: a file of the run in the data directory.
std::string run_file_path(const QuorvexOptions& options, std::string_view suffix);

// True when the options ask for the IMPUTE step: some variables to impute.
bool imputation_requested(const QuorvexOptions& options);

// The run writes and removes its files by fixed names and patterns (<root>
// and the step names): none of them may be the print file (or standard
// output's file, which takes the listing) nor a file the run reads (DICTIN,
// DATAIN, the run file, an included one). Checked before anything is
// printed, written or removed; false, with the clash and the way around it
// reported, when one is.
bool files_clear_of_run(const QuorvexOptions& options);

// The lines of the setup <root>.SET. Sets impute_requested; a BOUNDS,
// RESTRICT or ESTIMATES reference to no analysis variable is reported and
// left as written.
std::vector<std::string> build_quorvex_setup(QuorvexOptions& options, const SetupNames& names);

// A text file of the run (lines ending CR LF) written whole into a
// temporary of its own beside its name, which takes the name only when put
// in place: whatever stands there, a link included, is replaced, never
// written through. A temporary never put in place is removed.
class StagedTextFile {
public:
    StagedTextFile() = default;
    ~StagedTextFile();
    StagedTextFile(const StagedTextFile&) = delete;
    StagedTextFile& operator=(const StagedTextFile&) = delete;

    // False (reported, AbortFlag) when it cannot be written whole.
    bool write(const std::string& path, const std::vector<std::string>& lines);
    // False (reported, AbortFlag) when it cannot take its name.
    bool put_in_place();

private:
    std::string path_;
    std::string temporary_;
};

// Writes text lines and puts them in the file's place at once; false
// (reported, AbortFlag) when they cannot be written.
bool write_text_lines(const std::string& path, const std::vector<std::string>& lines);

// Reads a text file's lines (LF or CR LF); false when it cannot be read.
bool read_text_lines(const std::string& path, std::vector<std::string>& lines);

// Writes the selected cases to <root>_data and prints how many. They wait
// beside the file until core::place_held_output("QVX_DATA") puts them in
// place, and go with the command's failure otherwise. AbortFlag, nothing
// written, when they cannot all be read and written.
void write_exchange_data(QuorvexOptions& options);

// Runs the package's driver on the setup and waits for it to end; false
// (reported) when no driver can be started. A stop asked meanwhile (SIGTERM,
// SIGHUP, a batch run's Ctrl-C) ends the driver and all it started, and is
// left for the caller to take.
bool run_quorvex_driver(const std::string& setup_path);

// Where the listing of a checked step is read from: the listing, or the log
// when the listing is missing.
struct StepListing {
    std::string step;  // DATA, IMPUTE, DESCRIBE, REGRESS
    std::string path;
    bool unwritten = false;  // the rewrite could not be written (reported): the run ends
};

// Reports the first warning and error lines of the step's log; true when an
// ERROR line does not concern the bounds (the step failed).
bool scan_step_log(const QuorvexOptions& options, std::string_view step);

// Checks a step: its listing must exist and its log hold no fatal line. The
// listing is rewritten into the form print_step_listing prints, a new file
// in its place. Returns true, with AbortFlag set, when the step failed;
// AbortFlag and listing.unwritten when the rewrite could not be written.
bool filter_step_listing(const QuorvexOptions& options, std::string_view step, const SetupNames& names,
                         StepListing& listing);

// The rewrite of a listing's lines, one step's rules (exposed for tests).
std::vector<std::string> rewrite_step_listing(const QuorvexOptions& options, std::string_view step,
                                              const SetupNames& names, const std::vector<std::string>& lines);

// Prints the step's listing between its heading and termination line; after
// a failure only the abnormal-termination line.
void print_step_listing(const StepListing& listing, bool failed);

// What became of the imputed data's dictionary.
enum class ImputedDictionary { Written, NotWritten, Mismatch, VariablesMissing };

// Writes <root>_impute.dic for <root>_impute.dat from the input dictionary.
// NotWritten: the file could not be written; Mismatch: the data are no whole
// number of its records (reported); VariablesMissing: an analysis variable
// was not found. All but Written set AbortFlag.
ImputedDictionary write_imputed_dictionary(QuorvexOptions& options);

// Dictionaries for the REGRESS step's output files, which get their .DAT
// names; false (reported, AbortFlag) when a dictionary cannot be written.
bool convert_regress_outputs(const QuorvexOptions& options, const SetupNames& names);

}  // namespace kalv::imputation_bridge
