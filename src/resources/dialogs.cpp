#include "resources/dialog_definition.h"

namespace kalv::resources {
namespace {

using enum ControlKind;

// One array of controls per dialog, named after what the dialog is for.

// 157: the pause when a screen page of the output window is full.
constexpr ControlDefinition kMoreControls[] = {
    {1005, Label, "Page full", ""},
    {1, Button, "more", ""},
    {2, Button, "cancel", ""},
};

constexpr DialogDefinition kDialogs[] = {
    {157, "More", kMoreControls},
};

}  // namespace

const DialogDefinition* find_dialog_definition(int number) {
    for (const DialogDefinition& dialog : kDialogs) {
        if (dialog.number == number) return &dialog;
    }
    return nullptr;
}

}  // namespace kalv::resources
