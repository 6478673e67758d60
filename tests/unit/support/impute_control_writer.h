// Writes exact control files and data sets of the impute engine for tests,
// from a short description: header words, variables and each section as a
// list of values. Every header word can be set to any value, also an
// inconsistent one. Never linked into a program.
//
//   ControlDescription setup;
//   setup.variables = {{"X", 1}, {"Y", 1}};
//   setup.constants = {1e-10};
//   setup.tolerance_index = 0;
//   write_control_file(folder + "job.ctl", setup);
//   write_data_set(folder + "wave1.dat", {{1.0, 2.0}, {3.0, missing()}});
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace impute::test_support {

struct ControlVariable {
    std::string name;       // blank-padded to 32 bytes; longer names are cut
    std::uint16_t type_word = 1;
};

struct ControlDescription {
    std::int32_t procedure_flags = 1;
    std::int32_t model_variable_count = -1;  // -1: every variable
    std::vector<ControlVariable> variables;  // model variables, then interaction variables
    std::int32_t case_limit = 0;
    std::int32_t multiples = 1;
    std::int32_t implicates = 0;
    std::int32_t iterations = 1;
    std::int32_t seed = 0;
    std::int32_t fit_iteration_limit = 100;
    std::int32_t tolerance_index = -1;
    std::int32_t print_level = 2;
    std::string subtitle;
    std::string text_block;                   // the data set's name first
    std::vector<std::int16_t> input_selection;  // written when not empty; its length is the input count
    std::vector<std::int16_t> interactions;
    std::vector<std::int16_t> offsets;
    std::vector<std::int16_t> restrictions;
    std::vector<std::int16_t> bounds;
    std::vector<std::int16_t> draw_counts;    // written when not empty, whatever the seed
    std::vector<std::int16_t> predictor_limits;
    std::vector<std::int16_t> rsquared_indexes;
    std::vector<double> constants;
    std::vector<std::int8_t> restriction_matrix;
    std::map<int, std::int32_t> header_words;  // set last, over the words derived from the above
};

// The 46 header words the description gives.
std::vector<std::int32_t> control_header_words(const ControlDescription& setup);
// The file's exact bytes: the header, then every section in the file's order.
std::string control_file_bytes(const ControlDescription& setup);
void write_control_file(const std::string& path, const ControlDescription& setup);

// One 8-byte value of a data set: a double, 8 characters (blank-padded) or
// the missing code -DBL_MAX.
struct DataValue {
    DataValue(double number);  // NOLINT: a plain number reads best in a record
    static DataValue text(const std::string& characters);
    std::string bytes;         // exactly 8
};
DataValue missing();
using DataRecord = std::vector<DataValue>;

std::string data_set_bytes(const std::vector<DataRecord>& records);
void write_data_set(const std::string& path, const std::vector<DataRecord>& records);

// A merge file of the engine (<base>.wk3, <base>.wk4): per case, multiple and
// implicate the values imputed or synthesized there; the multiple and
// implicate fields are written only when the run has them, and a length of
// 0 ends the file.
struct MergeValue {
    int variable;
    std::string bytes;  // exactly 8
};
MergeValue merge_number(int variable, double value);
MergeValue merge_code(int variable, int code);  // a 16-bit code index, then 6 zero bytes
struct MergeRecordDescription {
    int case_number;
    int multiple = -1;
    int implicate = -1;
    std::vector<MergeValue> values;
};
std::string merge_file_bytes(const std::vector<MergeRecordDescription>& records, bool with_multiple,
                             bool with_implicate);

// A control file and an optional data set from a text description, one item
// per line ("#" starts a comment):
//   flags 1 | model-variables 2 | case-limit 0 | multiples 1 | implicates 0 |
//   iterations 1 | seed 0 | fit-iterations 100 | tolerance-index -1 | print-level 2
//   variable NAME TYPE              one per variable, in order (TYPE may be 0x21)
//   subtitle "TEXT" | text-block "TEXT"
//   selection | interactions | offsets | restrictions | bounds | draw-counts |
//   predictor-limits | r-squared WORDS...     16-bit words, appended
//   constants NUMBERS... | restriction-matrix BYTES...
//   word INDEX VALUE                any header word, set last
//   data-file NAME                  where the records go, beside the control file
//   record VALUES...                numbers, "." for missing, "TEXT" for 8 characters
// Quoted texts know the escapes \\, \" and \xHH. Throws std::runtime_error
// naming the line of a fault.
struct ImputeFixture {
    ControlDescription control;
    std::string data_file;  // empty: no data set
    std::vector<DataRecord> records;
};
ImputeFixture parse_fixture_description(const std::string& text);
// Writes the control file at control_path and the data set beside it.
void write_fixture(const ImputeFixture& fixture, const std::string& control_path);

}  // namespace impute::test_support
