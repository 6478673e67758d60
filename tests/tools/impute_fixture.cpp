// impute_fixture DESCRIPTION CONTROL_FILE: writes the control file (and the
// data set its description names, beside it) from a text description, so
// that the end-to-end cases of impute commit no opaque binary files.
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/impute_control_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Usage: impute_fixture DESCRIPTION CONTROL_FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "impute_fixture: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        impute::test_support::write_fixture(impute::test_support::parse_fixture_description(text.str()), argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "impute_fixture: " << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
