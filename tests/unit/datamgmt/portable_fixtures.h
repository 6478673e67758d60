// The portable files PSPP wrote for the tests (see portable_files/SOURCE.md).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace kalv::datamgmt {

inline std::string portable_fixture(const std::string& name) {
    std::ifstream in(std::string(KALV_SOURCE_DIR) + "/tests/unit/datamgmt/portable_files/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace kalv::datamgmt
