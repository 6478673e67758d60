/*
 * Keeps the one window of the process and the factory that makes it. open_window() goes through
 * its conditions in order and fills the backend only when they all hold; from then on
 * window_backend() is not null and the two forwarding functions pass their work to it, until
 * close_window().
 */
#include "platform/dialogs/window_backend.h"

namespace kalv::platform {
namespace {

struct WindowState {
    WindowFactory factory = nullptr;
    std::unique_ptr<WindowBackend> backend;
};

WindowState& window_state() {
    static WindowState state;
    return state;
}

}  // namespace

WindowBackend* window_backend() { return window_state().backend.get(); }

void offer_window_factory(WindowFactory factory) { window_state().factory = factory; }

bool window_built() { return window_state().factory != nullptr || window_module_built() || window_module_present(); }

WindowOpening open_window(std::string& problem) {
    WindowState& state = window_state();
    if (state.backend) return WindowOpening::Opened;
    if (!window_built()) return WindowOpening::NotBuilt;
    if (state.factory == nullptr && !window_module_present()) {
        problem = window_module_path();
        return WindowOpening::ModuleMissing;
    }
    // Without a display the toolkit would end the program. Whoever opens the
    // window here asked for it.
    if (std::string why; !window_to_be_tried(true, why)) return WindowOpening::NoDisplay;
    // The loaded factory is kept, so opening again after close_window() skips the load; after a
    // failure it stays null and the next call tries again.
    if (state.factory == nullptr) state.factory = load_window_module(problem);
    if (state.factory == nullptr) return WindowOpening::NotLoaded;
    state.backend = state.factory(problem);
    return state.backend ? WindowOpening::Opened : WindowOpening::Unreachable;
}

WindowOpening open_window() {
    std::string problem;
    return open_window(problem);
}

// Destroys the backend, so pointers got from window_backend() dangle afterwards; the factory
// stays.
void close_window() { window_state().backend.reset(); }

bool view_in_window(const std::string& path, std::string_view title, ListingPageStarts page_starts) {
    WindowBackend* backend = window_backend();
    if (backend == nullptr) return false;
    backend->view_text_file(path, title, page_starts);
    return true;
}

// chosen is left as it was when false is returned; true with a blank chosen means the user
// cancelled.
bool choose_file_in_window(const FileChoice& choice, std::string& chosen) {
    WindowBackend* backend = window_backend();
    if (backend == nullptr) return false;
    chosen = backend->choose_file(choice);
    return true;
}

}  // namespace kalv::platform
