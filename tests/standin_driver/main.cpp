// The stand-in driver: dravlin SETUP /batch. The engine's path comes from
// KALV_IMPUTE_PROGRAM.
#include "standin_driver.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const char* impute = std::getenv("KALV_IMPUTE_PROGRAM");
    return standin::run_driver(argv[1], impute == nullptr ? "" : impute);
}
