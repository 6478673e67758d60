// A fixture for the logical file layer: a scratch data directory, a print
// file that catches reported errors, fresh shared state and no input.
#pragma once

#include "core/dictionary/code_labels.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/os/files.h"
#include "platform/terminal/session_mode.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kalv::core {

class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        run_status() = RunStatus{};
        listing_state() = ListingState{};
        session_settings() = SessionSettings{};
        session_settings().DataDirectory = scratch_.path();
        session_state() = SessionState{};
        session_state().StatementSourceUnit = kMainRunfileSource;
        shared_text() = SharedTextBuffers{};
        set_batch_mode(false);
        platform::set_terminal_input_for_testing(false);
        platform::use_dialog_script("");
        clear_file_assignments();
        close_file_slots(kFirstFileSlot, kLastFileSlot);
        finish_held_outputs(false);
        // Matrices stored by an earlier test would be found by number, and a
        // dictionary listing title it left pending would head this test's.
        clear_session_matrices();
        listing_title() = ListingTitle{};
        // Appended to, so written in place: the tests read it while it is open.
        std::filesystem::remove(print_path());
        ASSERT_TRUE(open_print_file(print_path(), true));
        listing_state().OutputUnit = kPrintFileUnit;
    }
    void TearDown() override {
        close_file_slots(kFirstFileSlot, kLastFileSlot);
        finish_held_outputs(false);
        clear_file_assignments();
        close_print_file();
        set_batch_mode(false);
        platform::use_dialog_script("");
    }

    std::string path(const std::string& name) const { return scratch_.file(name); }
    std::string print_path() const { return scratch_.file("print.lst"); }

    void write_file(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string contents(const std::string& name) const { return test_support::read_file(path(name)); }

    // Answers the next dialogs and boxes from these script lines.
    void script(const std::vector<std::string>& lines) const {
        const std::string file = scratch_.file("dialogs.script");
        std::ofstream out(file);
        for (const std::string& line : lines) out << line << '\n';
        out.close();
        platform::use_dialog_script(file);
    }

    // The print file's records so far.
    std::vector<std::string> printed() const {
        std::vector<std::string> lines;
        const std::string text = test_support::read_file(print_path());
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    bool was_printed(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The messages reported since `from` lines of the print file.
    std::vector<std::string> messages_since(std::size_t from) const {
        std::vector<std::string> lines = printed();
        std::vector<std::string> messages;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (!lines[i].empty()) messages.push_back(lines[i]);
        return messages;
    }

    test_support::ScratchDirectory scratch_{"kalv-files"};
};

}  // namespace kalv::core
