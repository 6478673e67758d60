// The Command Screen of an interactive session, and the launchers it and the
// hidden commands use: the manual, the decision tree, the game.
#pragma once

#include <string>

namespace kalv::session {

// Shows the Command Screen until it yields a statement; the statement ends
// with one blank.
std::string show_command_screen();

// The decision tree ("What Statistic to use?") and the manual.
void open_decision_tree();
void open_manual();

// XYZZY and PLUGH: starts the game program of the program directory.
void run_xyzzy_command();

}  // namespace kalv::session
