// Dictionary files: the header, variable records of both layouts, label
// records, GETDIC with its listing of records and labels, and the in-place sort.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"

#include <vector>

KALV_FUZZ_TARGET(dictionary) {
    using namespace kalv;
    fuzz::begin_fuzz_run();
    const std::string path = fuzz::write_scratch_file("fuzz.dic", fuzz::as_text(data, size));
    core::assign_file("DICTIN", path);
    core::assign_file("DATAIN", fuzz::write_scratch_file("fuzz.dat", "1 2 3 4 5 6 7 8 9\r\n"));

    // ALL, listing the records and their labels, then a list of numbers.
    for (int round = 0; round < 2; ++round) {
        int set = 0;
        std::vector<int> list = {1, 2, 3, 5, 8, 13, -1};
        int count = round == 0 ? -100 : static_cast<int>(list.size());
        core::getdic(set, "IN  ", round == 0 ? "111110O" : "110010F", core::kListRecordsAndLabels,
                     count, list, 1, 0);
        if (!core::aborted()) {
            core::setdic(set);
            int end = 0;
            if (!core::aborted()) core::read_case(set, end);
            core::end_data_pass(set, 3);
        }
        core::run_status() = core::RunStatus{};
    }
    core::sort_dictionary_file("DICTIN");
}
