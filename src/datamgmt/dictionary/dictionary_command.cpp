// DICTIONARY's entry, its options statement and variable statements from a
// run file, and the listings.
#include "datamgmt/dictionary/dictionary_command.h"

#include "core/cases/getdic.h"
#include "core/dictionary/dictionary_listing.h"
#include "core/files/file_assignment.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "datamgmt/common/option_statements.h"
#include "resources/dictionary_keywords.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using namespace resources;

// Drives one run of the command: the options are read into a session-wide block, a builder is fed
// variable statements from the run file or the dialogs, and the finished output is kept, sorted if
// needed and listed. Options or statements that fail their checks are reported and read again from
// the run file. The helpers turn parsed keyword slots into statement values, keeping a value not
// given apart from one given as zero or blank. The abort flag is tested between the steps, so a
// failed step stops those after it.
void read_options_from_run_file(DictionaryModuleData& data) {
    if (!read_title_before_options()) return;
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::OptionValues values;
    for (;;) {
        const StatementRead options = parse_command_statement(DictionaryKeywordTable, values);
        // Only a missing statement needs a message here; any result other than Read ends the
        // reading.
        if (options == StatementRead::Ended) report_no_options_statement();
        if (options != StatementRead::Read) return;
        int renumber_count = 0;
        data.Renumber = listed_variables(values, kDictionaryRenumberKeyword, renumber_count);
        data.RenumberPairs = values.slot(values.first_slot(kDictionaryRenumberKeyword) + 2);
        data.Transfer = listed_variables(values, kDictionaryVarsKeyword, data.TransferCount);
        const std::string refusal = renumbering_refusal(renumber_count, data.RenumberPairs, data.TransferCount);
        if (refusal.empty()) break;
        core::report_option_error(refusal);
    }
    data.UpdateReferences = values.slot(values.first_slot(kDictionaryRefKeyword)) != 0;
    const auto word = [&values](int w) { return values.slot(values.first_slot(kDictionaryPrintKeyword) + w) != 0; };
    // The first two print words set the input listing, the last two the output listing.
    data.InputListing = core::listing_level(word(0), word(1));
    data.OutputListing = core::listing_level(word(2), word(3));
}

std::optional<std::string> text_of(const core::OptionValues& values, int keyword) {
    if (!values.named(keyword)) return std::nullopt;
    const int slot = values.first_slot(keyword);
    return values.text_at(values.slot(slot), values.slot(slot + 1));
}

// An absent keyword gives no value, so NDEC 0 overrides the carried decimals while leaving NDEC
// out keeps them.
std::optional<int> integer_of(const core::OptionValues& values, int keyword) {
    if (!values.named(keyword)) return std::nullopt;
    return values.integer_at(values.slot(values.first_slot(keyword)));
}

VariableStatement statement_of(const core::OptionValues& values) {
    VariableStatement statement;
    int count = 0;
    statement.variables = listed_variables(values, kDictionaryStatementVarsKeyword, count);
    // A statement needs explicit numbers. Anything else leaves the list empty, which the builder's
    // refusal then reports.
    if (count < 1) statement.variables.clear();
    statement.name = text_of(values, kDictionaryNameKeyword);
    statement.loc = integer_of(values, kDictionaryLocKeyword);
    statement.width = integer_of(values, kDictionaryWidthKeyword);
    statement.ndec = integer_of(values, kDictionaryNdecKeyword);
    const int type = values.slot(values.first_slot(kDictionaryTypeKeyword));
    // The clamp keeps the index within 0 to 4, so a slot of 0 takes the first letter.
    statement.type = kDictionaryTypeLetters[static_cast<std::size_t>(std::clamp(type, 1, 5) - 1)];
    statement.md1 = text_of(values, kDictionaryMd1Keyword);
    statement.md2 = text_of(values, kDictionaryMd2Keyword);
    statement.id = text_of(values, kDictionaryIdKeyword);
    statement.ref = integer_of(values, kDictionaryRefnoKeyword);
    statement.labels = text_of(values, kDictionaryLabelsKeyword);
    return statement;
}

void read_statements_from_run_file(DictionaryBuilder& builder, int capacity) {
    core::OptionValues values;
    bool asked_again = false;
    for (;;) {
        // The parse is begun anew for the first statement and after each accepted one, but not
        // when a refused statement is asked again.
        if (!asked_again) core::begin_option_parse(capacity);
        asked_again = false;
        if (parse_command_statement(DictionaryStatementKeywordTable, values) != StatementRead::Read) return;
        const VariableStatement statement = statement_of(values);
        if (const std::string refusal = builder.refusal(statement); !refusal.empty()) {
            core::report_option_error(refusal);
            asked_again = true;
            continue;
        }
        builder.apply(statement);
        if (core::aborted()) return;
    }
}

}  // namespace

// Later runs assign new values in place, so references to the block stay valid for the whole
// session.
DictionaryModuleData& dictionary_module_data() {
    static DictionaryModuleData data;
    return data;
}

// A single start number needs no list and no pairs. Otherwise two numbers are needed per pair: 3
// pairs take 6, and 5 numbers for 2 pairs are refused. A transfer count of -1 passes the list
// check.
std::string renumbering_refusal(int renumber_count, int pairs, int transfer_count) {
    if (renumber_count < 2) return {};
    if (transfer_count == 0) return "Need to supply a variable list when renumbering";
    if (renumber_count != 2 * pairs) return "Unmatched renumbering pairs or lists";
    return {};
}

void read_dictionary_options() {
    DictionaryModuleData& data = dictionary_module_data();
    // Clears what an earlier run left, so options not given fall back to their defaults.
    data = DictionaryModuleData{};
    if (core::is_dialog_mode()) {
        read_dictionary_dialog();
    } else {
        read_options_from_run_file(data);
    }
    if (core::aborted()) return;
    // Both the builder's forward match and the binary search for the input listing need ascending
    // order.
    std::sort(data.Transfer.begin(), data.Transfer.end());
    if (data.TransferCount == 0) data.InputListing = 0;
}

void run_dictionary_command() {
    read_dictionary_options();
    if (core::aborted()) return;
    const DictionaryModuleData& data = dictionary_module_data();
    // The option lists count against the variable limit: with a limit of 1000, two pairs and 10
    // transfer variables leave 986. At least 1 always remains.
    const int capacity = std::max(core::session_settings().MaxVariables - static_cast<int>(data.Renumber.size()) -
                                      static_cast<int>(data.Transfer.size()),
                                  1);
    DictionaryBuilder builder(data);
    if (!builder.start()) return;

    bool& page_breaks = core::session_settings().PageBreaks;
    // Page breaks are off only while statements are read. The setting is restored before the abort
    // test, so a failed run does not leave it changed.
    const bool saved_page_breaks = page_breaks;
    page_breaks = false;
    if (core::is_dialog_mode()) {
        read_dictionary_statement_dialogs(builder);
    } else {
        read_statements_from_run_file(builder, capacity);
    }
    page_breaks = saved_page_breaks;
    if (!core::aborted()) builder.finish();
    if (core::aborted()) return;
    builder.keep();
    if (core::aborted()) return;

    core::print_command_header("DICTIONARY CREATION AND MODIFICATION");
    core::print_command_files();
    if (data.InputListing != 0) {
        // The same choice the builder made: a negative count takes every variable, otherwise the
        // sorted list decides.
        const auto transferred = [&data](int number) {
            return data.TransferCount < 0 || std::binary_search(data.Transfer.begin(), data.Transfer.end(), number);
        };
        core::list_dictionary_file("DICTIN", "0INPUT DICTIONARY", data.InputListing, transferred);
        if (core::aborted()) return;
    }
    // Sorting works on the DICTOUT file by name, so it follows keep, and it precedes the listing
    // so that this shows the final order.
    if (builder.sort_needed()) core::sort_dictionary_file("DICTOUT");
    if (core::aborted()) return;
    core::list_dictionary_file("DICTOUT", "0OUTPUT DICTIONARY", data.OutputListing);
    if (core::aborted()) return;
    // Comes last because the input listing above still needs DICTIN to name the old dictionary.
    core::reassign_unit_file("DICTOUT", "DICTIN");
}

}  // namespace kalv::datamgmt
