// The controls of the session's dialogs, beside the shared ones in
// common_controls.h.
#pragma once

namespace kalv::resources::command_screen {

// Control ids are unique only within a dialog: 1001, 1045 and 1135 each appear here and again in
// the preferences namespace for another control. Interpret an id together with its dialog.
inline constexpr int kCommandScreenDialog = 117;
inline constexpr int kCommandList = 1072;
inline constexpr int kRunfileList = 1646;
inline constexpr int kBrowseButton = 1558;  // browses for a run file
inline constexpr int kDataDirectoryField = 1001;
inline constexpr int kSaveButton = 1135;
inline constexpr int kPreferencesButton = 1045;
inline constexpr int kScreenRadio = 1054;
inline constexpr int kFileRadio = 1056;
inline constexpr int kOutputFileList = 1057;
inline constexpr int kAppendBox = 1058;
inline constexpr int kViewButton = 1127;
inline constexpr int kDataEntryButton = 1147;
inline constexpr int kDecisionTreeButton = 1148;
inline constexpr int kManualButton = 1154;
inline constexpr int kImportButton = 1172;
inline constexpr int kAboutButton = 1102;
// The screen has both OK and QUIT, so QUIT needs an id besides the shared kOkButton.
inline constexpr int kQuitButton = 1007;

// The exit codes of the buttons that leave the screen.
inline constexpr int kSaveExit = 993;
inline constexpr int kImportExit = 994;
inline constexpr int kManualExit = 995;
inline constexpr int kDataEntryExit = 996;
inline constexpr int kDecisionTreeExit = 997;
inline constexpr int kPreferencesExit = 998;
// Help has an exit code here but no button id, because the Command Screen uses the shared
// kHelpButton. The codes 993 to 999 lie below the control ids of this header, which start at 1001.
inline constexpr int kHelpExit = 999;

// About needs only a dialog number: its buttons are the shared OK and Cancel, and Cancel carries
// the support and updates caption.
inline constexpr int kAboutDialog = 213;

}  // namespace kalv::resources::command_screen

namespace kalv::resources::preferences {

inline constexpr int kPreferencesDialog = 115;
inline constexpr int kPreferencesDirectoryField = 1002;
inline constexpr int kMaxVariablesField = 1025;
inline constexpr int kMaxCasesField = 1028;
inline constexpr int kMaxMatrixField = 1031;
inline constexpr int kPageLengthField = 1029;
inline constexpr int kPageWidthField = 1033;
inline constexpr int kTimeBox = 1042;
inline constexpr int kOverwriteBox = 1043;
inline constexpr int kLowerCaseBox = 1544;
inline constexpr int kPageBreaksBox = 1045;
inline constexpr int kForegroundCombo = 1027;
inline constexpr int kBackgroundCombo = 1001;
// The caption excepts Overwrite, so code that stores the defaults has to leave out the state of
// kOverwriteBox.
inline constexpr int kMakeDefaultBox = 1135;
inline constexpr int kPreferencesHelpButton = 1119;

inline constexpr int kPreferencesHelpDialog = 136;

}  // namespace kalv::resources::preferences

namespace kalv::resources::termination {

inline constexpr int kTerminationDialog = 211;
// The definition leaves this text empty, so the message has to be set for each showing.
inline constexpr int kMessageText = 1580;
inline constexpr int kSaveRunfileBox = 1578;
inline constexpr int kSaveOutputBox = 1581;

}  // namespace kalv::resources::termination

namespace kalv::resources::probability {

inline constexpr int kProbabilityDialog = 139;
// The ids do not follow the order on the screen: T is listed first but is 1122, while F is 1121.
// Compare with the names instead of computing an index from the id.
inline constexpr int kTButton = 1122;
inline constexpr int kFButton = 1121;
inline constexpr int kChiSquareButton = 1123;
inline constexpr int kNormalZButton = 1124;
inline constexpr int kValueField = 1063;
inline constexpr int kDegreesOfFreedomField = 1125;
// Used for F alone, which has a second degrees-of-freedom value.
inline constexpr int kDenominatorField = 1061;
inline constexpr int kProbabilityField = 1069;

}  // namespace kalv::resources::probability

namespace kalv::resources::recode {

inline constexpr int kStatementDialog = 209;  // the next statement typed
inline constexpr int kExplanationLine = 1561;
inline constexpr int kSetNumberControl = 1562;
// This control and kStatementControl appear in both dialog 209 and dialog 210, so a changed number
// affects both.
inline constexpr int kLabelControl = 1075;
inline constexpr int kStatementControl = 1564;
inline constexpr int kLabelHelpButton = 1567;

inline constexpr int kCorrectionDialog = 210;  // a statement in error to correct
inline constexpr int kMessageControl = 1565;

}  // namespace kalv::resources::recode
