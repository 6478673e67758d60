// The statement loop's state that core services read: where statements come
// from and whether the session runs in batch. The statement loop writes it.
#pragma once

namespace kalv::core {

// Statement sources.
inline constexpr int kCommandScreenSource = 5;
inline constexpr int kMainRunfileSource = 1;
inline constexpr int kSourceFileSource = 2;
inline constexpr int kKeyboardSource = 0;

struct SessionState {
    int StatementSourceUnit = kCommandScreenSource;
    bool BatchModeFlag = false;
};

SessionState& session_state();
// Sets BatchModeFlag and tells the platform, whose boxes never wait in batch.
void set_batch_mode(bool batch);

}  // namespace kalv::core
