// Commands run as from the Command Screen, for the dialog tests: their
// statement log and their standard error.
#pragma once

#include "core/listing/run_status.h"
#include "core/options/statement_log.h"
#include "core/session_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace kalv::test_support {

// The statements logged after the command line and the title line.
inline std::vector<std::string> logged_statements() {
    const std::span<const std::string> lines = core::statement_log_lines();
    return {lines.begin() + std::min<std::ptrdiff_t>(2, std::ssize(lines)), lines.end()};
}

// Fresh flags, the Command Screen as the statements' source and an empty
// statement log: a command about to show its dialog.
inline void start_from_command_screen() {
    core::run_status() = core::RunStatus{};
    core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    core::reset_statement_log();
    core::begin_command_statement_log();
}

// Runs `command` so started; returns what it wrote on standard error.
inline std::string run_from_command_screen(void (*command)()) {
    start_from_command_screen();
    testing::internal::CaptureStderr();
    command();
    return testing::internal::GetCapturedStderr();
}

}  // namespace kalv::test_support
