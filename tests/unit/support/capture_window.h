// An output window that records what it is given, for tests.
#pragma once

#include "platform/terminal/output_window.h"

#include <string>
#include <vector>

namespace kalv::test_support {

class CaptureWindow final : public platform::OutputWindow {
public:
    std::vector<std::string> lines;
    std::vector<std::string> progress;  // each written with its carriage return
    int clears = 0;

    void write_line(std::string_view text) override { lines.emplace_back(text); }
    void write_progress(std::string_view text) override {
        progress.push_back(std::string(text) + "\r");
    }
    void clear() override { ++clears; }
    void set_colours(int, int) override {}
    void set_title(std::string_view) override {}
    int rows() const override { return 24; }
    int columns() const override { return 80; }
};

// Installs a CaptureWindow for the life of the object.
class ScopedCaptureWindow {
public:
    ScopedCaptureWindow() {
        auto window = std::make_unique<CaptureWindow>();
        window_ = window.get();
        previous_ = platform::set_output_window(std::move(window));
    }
    ~ScopedCaptureWindow() { platform::set_output_window(std::move(previous_)); }
    CaptureWindow& operator*() { return *window_; }
    CaptureWindow* operator->() { return window_; }

private:
    CaptureWindow* window_;
    std::unique_ptr<platform::OutputWindow> previous_;
};

}  // namespace kalv::test_support
