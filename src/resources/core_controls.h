// The controls of the dialogs that core and the platform show for every
// command, beside the shared ones in common_controls.h.
#pragma once

namespace kalv::resources::more {

inline constexpr int kMoreDialog = 157;
inline constexpr int kPageFullLine = 1005;

}  // namespace kalv::resources::more

namespace kalv::resources::filter_title {

inline constexpr int kFilterDialog = 121;  // the filter and job title of a command that reads data
inline constexpr int kTitleField = 1075;
inline constexpr int kMessageLine = 1078;  // the error of the last filter typed

inline constexpr int kTitleDialog = 122;   // the job title of a command that reads a matrix

}  // namespace kalv::resources::filter_title

namespace kalv::resources::prompts {

inline constexpr int kErrorPromptDialog = 123;
inline constexpr int kMessageLine = 1005;
inline constexpr int kPromptLine = 1004;
inline constexpr int kReplacementField = 1081;

inline constexpr int kOptionsPromptDialog = 131;

inline constexpr int kKeywordErrorDialog = 138;
inline constexpr int kErrorsText = 1001;
inline constexpr int kCorrectionText = 1002;
inline constexpr int kSyntaxErrorText = 1003;

}  // namespace kalv::resources::prompts

namespace kalv::resources::file_box {

inline constexpr int kLabelledFileNameDialog = 199;
inline constexpr int kFileLabel = 1005;
inline constexpr int kFileMessage = 1006;

inline constexpr int kFileNameDialog = 208;

}  // namespace kalv::resources::file_box

namespace kalv::resources::open_file {

inline constexpr int kOpenFileDialog = 900;
inline constexpr int kFileTypeLine = 1005;

}  // namespace kalv::resources::open_file

namespace kalv::resources::assign_files {

// Assign Files with one to six rows; the first also serves as the View File box.
inline constexpr int kOneFileDialog = 200;
inline constexpr int kTwoFilesDialog = 201;
inline constexpr int kThreeFilesDialog = 202;
inline constexpr int kFourFilesDialog = 203;
inline constexpr int kFiveFilesDialog = 204;
inline constexpr int kSixFilesDialog = 205;
inline constexpr int kCommandLabel = 1072;
inline constexpr int kRow1Label = 1062;
inline constexpr int kRow1Field = 1115;
inline constexpr int kRow1Browse = 1540;
inline constexpr int kRow2Label = 1063;
inline constexpr int kRow2Field = 1061;
inline constexpr int kRow2Browse = 1547;
inline constexpr int kRow3Label = 1064;
inline constexpr int kRow3Field = 1065;
inline constexpr int kRow3Browse = 1548;
inline constexpr int kRow4Label = 1066;
inline constexpr int kRow4Field = 1067;
inline constexpr int kRow4Browse = 1551;
inline constexpr int kRow5Label = 1070;
inline constexpr int kRow5Field = 1069;
inline constexpr int kRow5Browse = 1552;
inline constexpr int kRow6Label = 1068;
inline constexpr int kRow6Field = 1071;
inline constexpr int kRow6Browse = 1553;

// A row: a unit's label, its file field and Browse.
struct FileRow {
    int label;
    int field;
    int browse;
};
inline constexpr FileRow kFileRows[] = {
    {kRow1Label, kRow1Field, kRow1Browse}, {kRow2Label, kRow2Field, kRow2Browse},
    {kRow3Label, kRow3Field, kRow3Browse}, {kRow4Label, kRow4Field, kRow4Browse},
    {kRow5Label, kRow5Field, kRow5Browse}, {kRow6Label, kRow6Field, kRow6Browse},
};

}  // namespace kalv::resources::assign_files

namespace kalv::resources::variable_browser {

inline constexpr int kBrowserDialog = 178;
inline constexpr int kFileNameLine = 1546;
inline constexpr int kInstructionLine = 1552;
inline constexpr int kVariableList = 1544;

}  // namespace kalv::resources::variable_browser

namespace kalv::resources::sortdata {

inline constexpr int kSortDialog = 141;

}  // namespace kalv::resources::sortdata
