// Dialogs 193 (DICTIONARY's options) and 194 (one showing per variable
// statement). Each answer is logged as a run file would hold it.
#include "datamgmt/dictionary/dictionary_command.h"

#include "core/listing/run_status.h"

namespace kalv::datamgmt {

void read_dictionary_dialog() { core::set_abort_flag(); }

void read_dictionary_statement_dialogs(DictionaryBuilder&) { core::set_abort_flag(); }

}  // namespace kalv::datamgmt
