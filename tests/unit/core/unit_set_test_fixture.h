// A fixture for variable selection and the case reader: small dictionaries
// and data files written by the test, both unit sets free, no filter, no
// recode sets, a batch session printing into the fixture's print file.
#pragma once

#include "core/cases/case_filter.h"
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/recode/recode_set.h"
#include "file_test_fixture.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kalv::core {

// One variable record of a test dictionary.
struct TestVariable {
    // Number, type, location and width must be given. With the rest left out, a variable has no
    // decimals, the two default codes in md1 and md2, and an empty name, which variable_record
    // later replaces.
    TestVariable(int number_, char type_, int loc_, int width_, int ndec_ = 0,
                 int md1_ = 1500000000, int md2_ = 1600000000, std::string name_ = "")
        : number(number_), type(type_), loc(loc_), width(width_), ndec(ndec_), md1(md1_),
          md2(md2_), name(std::move(name_)) {}
    int number;
    char type;
    int loc;
    int width;
    int ndec;
    int md1;  // blank in the record when a sentinel
    int md2;
    std::string name;
};

class UnitSetTest : public FileLayerTest {
protected:
    // The base set-up runs first. The unit sets, filter and recode sets outlive a single test, so
    // they are cleared here as well as in TearDown, and a test starts clean whatever ran before
    // it.
    void SetUp() override {
        FileLayerTest::SetUp();
        set_batch_mode(true);
        free_both_sets();
        clear_case_filter();
        clear_recode_sets();
    }
    void TearDown() override {
        // Sets, filter and recode sets go before the base class tears down the file layer, the
        // reverse of the order in SetUp.
        free_both_sets();
        clear_case_filter();
        clear_recode_sets();
        FileLayerTest::TearDown();
    }

    // A test may end with the abort flag set. The flag is lowered while both passes are ended,
    // then put back, so the release runs as in a normal session and the caller still sees the
    // status it had.
    static void free_both_sets() {
        const bool abort = aborted();
        run_status().AbortFlag = false;
        end_data_pass(1, 3);
        end_data_pass(2, 3);
        run_status().AbortFlag = abort;
    }

    static std::string variable_record(const TestVariable& v) {
        DictionaryVariable variable;
        variable.number = v.number;
        variable.type = v.type;
        variable.loc = v.loc;
        variable.width = v.width;
        variable.ndec = v.ndec;
        variable.md1 = v.md1;
        variable.md2 = v.md2;
        variable.ref = v.number;
        variable.id = "TST";
        // An unnamed variable 5 becomes "Var 5", so tests can look for a predictable name.
        variable.name = v.name.empty() ? "Var " + std::to_string(v.number) : v.name;
        return format_dictionary_variable_record(variable);
    }

    // Writes the records (after the header) as the dictionary of DICT+suffix.
    void write_dictionary_records(const std::vector<std::string>& records, int record_length = 0,
                                  const std::string& unit = "DICTIN") {
        std::string text = format_dictionary_header_record(record_length) + "\r\n";
        for (const std::string& record : records) text += record + "\r\n";
        const std::string name = unit + ".dic";
        write_file(name, text);
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // without the dictionary. The macro also requires the helper to return void.
        ASSERT_EQ(assign_file(unit, path(name)), AssignStatus::Done);
    }

    void write_dictionary(const std::vector<TestVariable>& variables, int record_length = 0,
                          const std::string& unit = "DICTIN") {
        std::vector<std::string> records;
        for (const TestVariable& v : variables) records.push_back(variable_record(v));
        write_dictionary_records(records, record_length, unit);
    }

    // Data files: text lines, fixed records after an "HDR" header, or bare records.
    void write_text_data(const std::vector<std::string>& lines, const std::string& unit = "DATAIN") {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_data(text, unit);
    }
    void write_fixed_data(const std::vector<std::string>& records, int record_length,
                          bool with_header, const std::string& unit = "DATAIN") {
        std::string bytes;
        // The header takes ten bytes: "HDR", the bytes 1 and 0, the record length in four bytes,
        // and a blank.
        if (with_header) {
            bytes = "HDR";
            bytes += '\x01';
            // Appended as a single char, because a string literal would end at the zero byte and
            // add nothing.
            bytes += '\x00';
            bytes += int32_bytes(record_length);
            bytes += ' ';
        }
        // Nothing separates the records, and their size is not checked here: each must already be
        // exactly record_length bytes, or all later ones shift.
        for (const std::string& record : records) bytes += record;
        write_data(bytes, unit);
    }
    // Bare fixed records in runs, each run's records repeated `count` times:
    // a file of millions of cases, written at test time.
    struct RecordRun {
        std::string records;
        int count;
    };
    void write_record_runs(const std::vector<RecordRun>& runs, const std::string& unit = "DATAIN") {
        // The total is summed first so that the buffer is allocated once. A run of 10 bytes
        // repeated 1,000,000 times reserves 10,000,000. Counts must not be negative, since the
        // cast would make them huge.
        std::size_t size = 0;
        for (const RecordRun& run : runs) size += run.records.size() * static_cast<std::size_t>(run.count);
        std::string bytes;
        bytes.reserve(size);
        for (const RecordRun& run : runs)
            for (int i = 0; i < run.count; ++i) bytes += run.records;
        write_data(bytes, unit);
    }
    // Text data of whole numbers, each right-aligned in `width` columns.
    void write_integer_cases(const std::vector<std::vector<int>>& cases, int width,
                             const std::string& unit = "DATAIN") {
        std::vector<std::string> lines;
        for (const std::vector<int>& values : cases) {
            std::string line;
            for (int value : values) {
                std::string field = std::to_string(value);
                // With width 4, -12 becomes " -12". A number wider than the column is not cut: the
                // padding stops at zero and the following columns move right.
                line += std::string(static_cast<std::size_t>(std::max(width - static_cast<int>(field.size()), 0)), ' ') + field;
            }
            lines.push_back(line);
        }
        write_text_data(lines, unit);
    }
    void write_data(const std::string& bytes, const std::string& unit) {
        const std::string name = unit + ".dat";
        write_file(name, bytes);
        ASSERT_EQ(assign_file(unit, path(name)), AssignStatus::Done);
    }

    // The eight bytes of the double, lowest first whatever the host's byte order: 1.0 ends in the
    // bytes F0 3F after six zero bytes.
    static std::string real_bytes(double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        std::string bytes;
        for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return bytes;
    }
    static std::string int32_bytes(std::int32_t value) {
        // Shifting the unsigned form keeps negative values well defined: -2 gives FE FF FF FF.
        const auto bits = static_cast<std::uint32_t>(value);
        std::string bytes;
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return bytes;
    }

    // GETDIC on "IN  "; returns the set taken (0 on failure).
    int take(std::vector<int>& list, int count, const std::string& flags = "110010F",
             int missing_data = 0, int recode = 0, int listing = 0) {
        int set = 0;
        getdic(set, "IN  ", flags, listing, count, list, missing_data, recode);
        // Keeps the count as it stands after the call, for tests that check it; it is stored even
        // when the call aborted.
        last_count_ = count;
        return aborted() ? 0 : set;
    }
    int take(std::vector<int> list, const std::string& flags = "110010F", int missing_data = 0,
             int recode = 0, int listing = 0) {
        // The other overload needs a list it can refer to, so the temporary is moved into the
        // fixture, where a test can still inspect it after the call.
        requested_ = std::move(list);
        return take(requested_, static_cast<int>(requested_.size()), flags, missing_data, recode, listing);
    }

    // The report_error line as the print file shows it.
    bool error_printed(const std::string& message) const { return was_printed(" ***** " + message); }

    static const VariableEntry& entry(int set, int index) { return unit_set(set).variables.entry(index); }

    std::vector<int> requested_;
    int last_count_ = 0;
};

}  // namespace kalv::core
