// CHANGE_RESPONSE run as the statement loop runs it in batch, with a fresh
// command block for each case.
#pragma once

#include "core/options/option_parser.h"
#include "descriptive/command_test_fixture.h"
#include "factor/change_response/change_response.h"

namespace kalv::factor {

class ChangeResponseCommandTest : public descriptive::BatchCommandTest {
protected:
    ChangeResponseCommandTest() : BatchCommandTest("CHANGE_RESPONSE") {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        change_response_module_data() = ChangeResponseModuleData{};
    }
    // A fresh command, for the next case of a table.
    void restart() {
        TearDown();
        SetUp();
    }
};

}  // namespace kalv::factor
