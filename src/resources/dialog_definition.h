// Dialog definitions as data: the same definitions serve the terminal and the
// script backends of the dialog engine.
#pragma once

#include <span>
#include <string_view>

namespace kalv::resources {

enum class ControlKind { Label, Edit, CheckBox, RadioButton, List, Combo, Button };

struct ControlDefinition {
    int id;                     // control number the code addresses it by
    ControlKind kind;
    std::string_view text;      // caption of labels, buttons, boxes
    std::string_view initial;   // initial value: field text, "1" for a checked box
    int group = 0;              // radio buttons of one group share a number
};

// The buttons every dialog numbers alike: the one that accepts (OK, or what
// stands in its place) and the one that cancels. A button ends its dialog
// with its own number, so these are the dialogs' exit codes as well.
inline constexpr int kOkButton = 1;
inline constexpr int kCancelButton = 2;

struct DialogDefinition {
    int number;
    std::string_view title;
    std::span<const ControlDefinition> controls;
};

// The definition of dialog `number`, or nullptr when there is none.
const DialogDefinition* find_dialog_definition(int number);

// The sets of dialogs, each kept in a file of its own and searched by
// find_dialog_definition.
std::span<const DialogDefinition> core_dialog_definitions();
std::span<const DialogDefinition> session_dialog_definitions();
std::span<const DialogDefinition> descriptive_dialog_definitions();
std::span<const DialogDefinition> tables_dialog_definitions();
std::span<const DialogDefinition> regression_dialog_definitions();
std::span<const DialogDefinition> import_dialog_definitions();
std::span<const DialogDefinition> export_dialog_definitions();
std::span<const DialogDefinition> ttest_anova_dialog_definitions();
std::span<const DialogDefinition> quorvex_dialog_definitions();
std::span<const DialogDefinition> cluster_dialog_definitions();
std::span<const DialogDefinition> logit_linear_dialog_definitions();
std::span<const DialogDefinition> aggregation_merge_dialog_definitions();
std::span<const DialogDefinition> factor_analysis_dialog_definitions();
std::span<const DialogDefinition> search_dialog_definitions();
std::span<const DialogDefinition> manova_dialog_definitions();
std::span<const DialogDefinition> transform_dictionary_dialog_definitions();
std::span<const DialogDefinition> cancorr_dialog_definitions();
std::span<const DialogDefinition> matrans_dialog_definitions();
std::span<const DialogDefinition> cap_dialog_definitions();
std::span<const DialogDefinition> index_reliability_dialog_definitions();
std::span<const DialogDefinition> item_analysis_dialog_definitions();
std::span<const DialogDefinition> listdata_dialog_definitions();
std::span<const DialogDefinition> wildcode_dialog_definitions();
std::span<const DialogDefinition> concheck_dialog_definitions();
std::span<const DialogDefinition> minissa_dialog_definitions();
std::span<const DialogDefinition> mca_dialog_definitions();
std::span<const DialogDefinition> change_response_dialog_definitions();
std::span<const DialogDefinition> monanova_dialog_definitions();
std::span<const DialogDefinition> compare_dialog_definitions();
std::span<const DialogDefinition> mna_dialog_definitions();
std::span<const DialogDefinition> discrim_dialog_definitions();

}  // namespace kalv::resources
