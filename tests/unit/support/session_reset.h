// Fresh session state for tests, and reading text records back.
#pragma once

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::test_support {

// A run-file command in an interactive session on a page of the given size,
// with nobody to answer prompts.
inline void reset_session(int page_width = 80, int page_length = 1000) {
    core::run_status() = core::RunStatus{};
    core::listing_state() = core::ListingState{};
    core::session_settings() = core::SessionSettings{};
    core::session_settings().PageWidth = page_width;
    core::session_settings().PageLength = page_length;
    core::session_state() = core::SessionState{};
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    core::set_batch_mode(false);
    platform::set_terminal_input_for_testing(false);
    platform::use_dialog_script("");
}

// The CR LF records of a text file; a last record without CR LF fails the test.
inline std::vector<std::string> read_records(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = read_file(path);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "last record without CR LF";
    return lines;
}

}  // namespace kalv::test_support
