// A data-management command run as a batch session runs it: its lines after
// the command line in a run file, the held outputs settled afterwards as the
// statement loop settles them, and readers of the files it wrote.
#pragma once

#include "core/dictionary/dictionary_records.h"
#include "core/files/logical_files.h"
#include "core/listing/run_status.h"
#include "descriptive/command_test_fixture.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kalv::datamgmt {

class DataCommandTest : public descriptive::BatchCommandTest {
protected:
    DataCommandTest(std::string command, std::function<void()> entry)
        : BatchCommandTest(std::move(command)), entry_(std::move(entry)) {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::session_settings().OverwriteFiles = true;  // a batch run would stop at an existing output
    }

    // Runs the command on these run-file lines.
    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_entry();
    }
    void run_entry() {
        core::run_status() = core::RunStatus{};
        entry_();
        core::finish_held_outputs(!core::aborted());
        free_both_sets();
    }

    // Assigns the test's input files again (a run hands its outputs on as the
    // inputs) and the outputs.
    void assign_files(const std::string& dictionary = "out.dic", const std::string& data = "out.dat") {
        ASSERT_EQ(core::assign_file("DICTIN", path("DICTIN.dic")), core::AssignStatus::Done);
        ASSERT_EQ(core::assign_file("DATAIN", path("DATAIN.dat")), core::AssignStatus::Done);
        assign_outputs(dictionary, data);
    }
    void assign_outputs(const std::string& dictionary = "out.dic", const std::string& data = "out.dat") {
        ASSERT_EQ(core::assign_file("DICTOUT", path(dictionary)), core::AssignStatus::Done);
        ASSERT_EQ(core::assign_file("DATAOUT", path(data)), core::AssignStatus::Done);
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    // The record length in a data-file header.
    static int header_length(const std::string& bytes) {
        std::uint32_t length = 0;
        for (int i = 8; i >= 5; --i) length = (length << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        return static_cast<int>(length);
    }
    // The records of a file written with a data-file header.
    std::vector<std::string> records(const std::string& name) const {
        const std::string bytes = contents(name);
        std::vector<std::string> result;
        if (bytes.size() < 10) return result;
        const auto length = static_cast<std::size_t>(header_length(bytes));
        for (std::size_t at = 10; length > 0 && at + length <= bytes.size(); at += length)
            result.push_back(bytes.substr(at, length));
        return result;
    }
    // The variable records of a written dictionary.
    std::vector<core::DictionaryVariable> variables(const std::string& name) const {
        std::vector<core::DictionaryVariable> result;
        for (const std::string& record : records(name)) {
            if (record[0] != 'T') continue;
            core::dictionary_record_text() = record;
            core::DictionaryVariable variable;
            core::decode_dictionary_record(variable);
            result.push_back(variable);
        }
        return result;
    }
    static double real_at(const std::string& record, int loc) {
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(record[static_cast<std::size_t>(loc - 1 + i)]);
        return std::bit_cast<double>(bits);
    }
    // The printed lines from the first one equal to `first` on, `count` of them.
    std::vector<std::string> lines_from(const std::string& first, std::size_t count) const {
        const std::vector<std::string> lines = printed();
        const auto at = std::find(lines.begin(), lines.end(), first);
        if (at == lines.end()) return {};
        const auto end = at + static_cast<std::ptrdiff_t>(std::min(count, static_cast<std::size_t>(lines.end() - at)));
        return std::vector<std::string>(at, end);
    }

private:
    std::function<void()> entry_;
};

// Relative closeness for values computed independently.
inline bool close_to(double value, double expected, double tolerance = 1e-9) {
    return std::abs(value - expected) <= tolerance * std::max(1.0, std::abs(expected));
}

}  // namespace kalv::datamgmt
