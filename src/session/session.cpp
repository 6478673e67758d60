#include "session/session.h"

#include "session/startup.h"
#include "session/statement_loop.h"

namespace kalv::session {

int run_session(int argc, char** argv) {
    start_session(argc, argv);
    return run_statement_loop();
}

}  // namespace kalv::session
