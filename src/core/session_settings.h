// The settings the SET statement changes, with their start-up values.
#pragma once

#include <string>

namespace kalv::core {

struct SessionSettings {
    int PageLength = -1;          // lines per page; -1 until the window is configured
    int PageWidth = -1;           // characters per line, 80 to 256; -1 likewise
    int MaxVariables = 1000;
    int MaxMatrixDimension = 200;
    int MaxCases = -1;            // no limit
    bool PrintCommandTime = true;
    int ForegroundColour = 15;
    int BackgroundColour = 1;
    bool OverwriteFiles = false;
    bool PageBreaks = true;
    bool LowerCaseNames = false;
    std::string DataDirectory;    // ends with '/' once set
    bool ThousandsSeparators = true;  // commands switch it; SET has no keyword for it
};

SessionSettings& session_settings();

}  // namespace kalv::core
