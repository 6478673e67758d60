/*
 * Hands the arguments to run_session and returns its result as exit status.
 */
#include "session/session.h"

int main(int argc, char** argv) { return kalv::session::run_session(argc, argv); }
