// DICTIONARY: creates a dictionary or derives one from DICTIN: copies the
// transfer variables' descriptions (all, a list or none), renumbers them on
// request, applies variable statements that add or change descriptions and
// value labels, and writes the result on DICTOUT, which becomes DICTIN.
#pragma once

#include "core/dictionary/dictionary_records.h"
#include "core/files/logical_files.h"
#include "datamgmt/common/dictionary_output.h"

#include <optional>
#include <string>
#include <vector>

namespace kalv::datamgmt {

// The command's private block, kept for the session.
struct DictionaryModuleData {
    std::vector<int> Renumber;  // one start number, or old, new pairs
    int RenumberPairs = 0;
    std::vector<int> Transfer;  // ascending
    int TransferCount = 0;      // -1 ALL, 0 none (DICTIN is not read)
    bool UpdateReferences = false;
    int InputListing = 0;   // 0 none, 1 DI, 2 CODE
    int OutputListing = 0;  // 0 none, 1 OUTD, 2 OUTC
};

DictionaryModuleData& dictionary_module_data();

// One variable statement; a value not given is empty.
struct VariableStatement {
    std::vector<int> variables;
    std::optional<std::string> name;
    std::optional<int> loc;
    std::optional<int> width;
    std::optional<int> ndec;
    char type = 'X';  // X: not given
    std::optional<std::string> md1;
    std::optional<std::string> md2;
    std::optional<std::string> id;
    std::optional<int> ref;
    std::optional<std::string> labels;
};

// The values a statement takes when it does not give them.
struct CarriedValues {
    int loc = 1;
    int width = 1;
    int ndec = 0;
    char type = 'C';  // the last type given
    std::string md1;
    std::string md2;
    std::string id;
    int previous_last = -99999;  // the previous statement's last variable
};

// The forward pass that merges DICTIN's transfer variables with the
// statements, both in ascending order, into DICTOUT.
class DictionaryBuilder {
public:
    explicit DictionaryBuilder(const DictionaryModuleData& options);
    DictionaryBuilder(const DictionaryBuilder&) = delete;
    DictionaryBuilder& operator=(const DictionaryBuilder&) = delete;
    ~DictionaryBuilder();

    // Opens DICTOUT (and DICTIN with transfer variables) and copies what
    // comes before the first input variable; false (AbortFlag) on failure.
    bool start();
    // Why the statement cannot be applied, or empty.
    std::string refusal(const VariableStatement& statement) const;
    // Writes the statement's variables and the transfer variables before them.
    void apply(const VariableStatement& statement);
    // The remaining transfer variables and the trailer; the checks of the
    // whole output. AbortFlag on failure.
    void finish();
    // Keeps DICTOUT.
    void keep();

    bool sort_needed() const { return sort_needed_; }
    const CarriedValues& carried() const { return carried_; }

private:
    bool transfers() const { return options_.TransferCount != 0; }
    bool is_transfer(int number) const;
    bool read_input();
    bool pending_variable() const { return pending_class_ == 0; }
    bool check_missing(int number);
    void advance_to(int number);
    void transfer_pending();
    void skip_pending();
    void copy_followers(bool keep);
    int renumber(int number);
    void write_variable(const core::DictionaryVariable& variable);
    void write_follower(const std::string& record);
    void write_as_is(const std::string& record);

    const DictionaryModuleData& options_;
    std::optional<DictionaryOutput> output_;
    core::LogicalFile input_;
    bool input_open_ = false;
    std::string pending_;
    int pending_class_ = 2;  // 0 variable record, -1 trailer, 1 other, 2 end
    int pending_number_ = 0;
    std::size_t next_transfer_ = 0;
    int next_number_ = 0;  // with a start value
    int sequence_ = 0;
    int current_number_ = 0;
    int current_ref_ = 0;
    bool sort_needed_ = false;
    bool any_written_ = false;
    int last_written_ = 0;
    std::vector<int> written_;
    CarriedValues carried_;
};

// The command entry.
void run_dictionary_command();

// Reads the options statement (run file) or dialog 193 into the module
// block. AbortFlag on failure or cancel.
void read_dictionary_options();
void read_dictionary_dialog();

// Dialog 194 once per statement until DONE. AbortFlag on cancel.
void read_dictionary_statement_dialogs(DictionaryBuilder& builder);

// The options' renumbering check: the message, or empty.
std::string renumbering_refusal(int renumber_count, int pairs, int transfer_count);

}  // namespace kalv::datamgmt
