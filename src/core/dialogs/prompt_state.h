// The state the prompts and file dialogs keep between calls.
#pragma once

#include <string>

namespace kalv::core {

struct PromptState {
    int ChosenFileFilter = 1;   // filter preselected in the open-file dialog (1-8)
    std::string HelpTopic;      // the topic last passed to the help viewer
};

// Written by choose_file_filter and show_command_help; tests reset it.
PromptState& prompt_state();

}  // namespace kalv::core
