#include "platform/desktop/desktop.h"
#include "session/session.h"

int main(int argc, char** argv) {
    kalv::platform::desktop::offer_window();
    return kalv::session::run_session(argc, argv);
}
