// The stand-in driver: dravlin SETUP /batch. The engine's path comes from
// KALV_IMPUTE_PROGRAM. Every start adds its arguments to <driver>.trace
// beside the driver, so that a test can tell whether it was ever started.
#include "standin_driver.h"

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    {
        std::ofstream trace(std::string(argv[0]) + ".trace", std::ios::app);
        for (int i = 1; i < argc; ++i) trace << argv[i] << (i + 1 < argc ? " " : "\n");
    }
    const char* impute = std::getenv("KALV_IMPUTE_PROGRAM");
    return standin::run_driver(argv[1], impute == nullptr ? "" : impute);
}
