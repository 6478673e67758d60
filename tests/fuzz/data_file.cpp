// Data files read case by case: text lines, fixed records after an "HDR"
// header, or headerless records whose length the dictionary gives. Input:
// one mode byte, then a dictionary, a line "=DATA=" and the data file's bytes;
// without that line the whole input is data for a dictionary of every type.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/cases/case_filter.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"

#include <string>

namespace {

using namespace kalv;

std::string default_dictionary() {
    std::string text = core::format_dictionary_header_record(0) + "\r\n";
    const struct {
        int number;
        char type;
        int loc, width, ndec;
    } fields[] = {{1, 'C', 1, 3, 0}, {2, 'C', 4, 5, 2}, {3, 'D', 9, 6, 0}, {4, 'A', 15, 4, 0},
                  {5, 'I', 19, 4, 0}, {6, 'F', 23, 8, 0}, {7, 'I', 31, 2, 1}, {8, 'F', 33, 4, 0}};
    for (const auto& f : fields) {
        core::DictionaryVariable v;
        v.number = f.number;
        v.ref = f.number;
        v.type = f.type;
        v.loc = f.loc;
        v.width = f.width;
        v.ndec = f.ndec;
        v.md1 = 9;
        v.md2 = 1600000000;
        v.id = "FUZ";
        v.name = "V" + std::to_string(f.number);
        text += core::format_dictionary_variable_record(v) + "\r\n";
    }
    return text;
}

constexpr std::string_view kDataMark = "\n=DATA=\n";
constexpr const char* kOutputTypes[] = {"110010F", "110010D", "110010O", "110010I"};

}  // namespace

KALV_FUZZ_TARGET(data_file) {
    fuzz::begin_fuzz_run();
    if (size == 0) return;
    const int mode = data[0];
    const std::string_view rest = fuzz::as_text(data + 1, size - 1);
    const std::size_t mark = rest.find(kDataMark);
    const std::string dictionary =
        mark == std::string_view::npos ? default_dictionary() : std::string(rest.substr(0, mark));
    const std::string_view bytes = mark == std::string_view::npos ? rest : rest.substr(mark + kDataMark.size());
    core::assign_file("DICTIN", fuzz::write_scratch_file("data.dic", dictionary));
    core::assign_file("DATAIN", fuzz::write_scratch_file("data.dat", bytes));
    if ((mode & 8) != 0) {
        core::compile_filter_statement("INCLUDEV1=1-5,V4='AB'", core::case_filter());
    }

    fuzz::read_every_case(kOutputTypes[mode & 3], (mode >> 2) & 1);
}
