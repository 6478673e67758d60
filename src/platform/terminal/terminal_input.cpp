#include "platform/terminal/terminal_input.h"

#include "platform/os/terminal.h"
#include "platform/terminal/output_window.h"
#include "platform/terminal/terminal_text.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

#if KALV_HAVE_LIBEDIT
#include <climits>
#include <clocale>
#include <cwchar>
#include <locale.h>

#include <editline/readline.h>
#endif

namespace kalv::platform {
namespace {

// F1 as xterm, VT220-style terminals and the Linux console send it.
constexpr std::string_view kHelpSequences[] = {"\x1bOP", "\x1b[11~", "\x1b[[A"};

// The key that a line of plain input stands for, when it holds only one.
std::optional<LineEnd> key_of_plain_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "\x1b" || line == "\x03") return LineEnd::Cancel;
    for (const std::string_view help : kHelpSequences)
        if (line == help) return LineEnd::Help;
    return std::nullopt;
}

enum class Readiness { Ready, Interrupted, Failed };

// Waits until `fd` can be read. Ctrl-C is held off from the test of its flag
// until the wait, which lets it in: one pressed just before the wait began
// would otherwise be seen only after the next key.
Readiness wait_readable(int fd) {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
    Readiness result = Readiness::Ready;
    for (;;) {
        if (take_interrupt()) {
            result = Readiness::Interrupted;
            break;
        }
        pollfd input{fd, POLLIN, 0};
        if (ppoll(&input, 1, nullptr, &previous) >= 0) break;
        if (errno != EINTR) {
            result = Readiness::Failed;
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

TypedLine read_plain_line(std::string_view prompt) {
    std::cerr << prompt << std::flush;
    const bool on_terminal = isatty(STDIN_FILENO) != 0;
    // At the terminal, until a line can be read (a failure is left to the read).
    if (on_terminal ? wait_readable(STDIN_FILENO) == Readiness::Interrupted : take_interrupt()) {
        std::cerr << '\n';
        return {LineEnd::Cancel, {}};
    }
    std::string line;
    if (!std::getline(std::cin, line)) {
        std::cerr << '\n';
        return {};
    }
    if (const std::optional<LineEnd> key = key_of_plain_line(line)) return {*key, {}};
    return {LineEnd::Entered, std::move(line)};
}

#if KALV_HAVE_LIBEDIT

// Keys the line editor is given in place of what the terminal sent: a lone
// Esc (told from the start of an arrow key's sequence by a short wait), F1,
// and Ctrl-C. The first two are control characters the terminal driver keeps
// for itself (Ctrl-\ and Ctrl-]), so no typed key means them.
constexpr int kEscapeKey = 0x1C;
constexpr int kHelpKey = 0x1D;
constexpr int kInterruptKey = 0x03;
constexpr int kInterrupted = -2;
constexpr int kEscapeWaitMilliseconds = 40;
constexpr int kSequenceWaitMilliseconds = 20;

struct Editor {
    bool ready = false;
    locale_t locale = static_cast<locale_t>(0);  // the user's character set
    std::wstring queued;  // characters handed to the editor before the terminal's
    std::size_t queued_at = 0;
    LineEnd ended_by = LineEnd::Entered;
    const std::vector<std::string>* completions = nullptr;
    bool quit_key = false;     // q typed first ends the line at once
    bool first_key = false;    // no key read yet on this line
    bool quit_typed = false;
};

Editor& editor() {
    static Editor state;
    return state;
}

bool byte_ready(int fd, int milliseconds) {
    pollfd input{fd, POLLIN, 0};
    return poll(&input, 1, milliseconds) > 0;
}

// One byte from the terminal; EOF at its end, kInterrupted after Ctrl-C.
int read_byte(int fd) {
    for (;;) {
        const Readiness readiness = wait_readable(fd);
        if (readiness == Readiness::Interrupted) return kInterrupted;
        if (readiness == Readiness::Failed) return EOF;
        unsigned char byte = 0;
        const ssize_t count = read(fd, &byte, 1);
        if (count == 1) return byte;
        if (count < 0 && errno == EINTR) continue;
        return EOF;
    }
}

// A multibyte character that begins with `first`, as the locale decodes it.
// A byte that begins none is taken as it is, and the bytes read after it
// come next.
int decode_character(Editor& state, int fd, int first) {
    char bytes[MB_LEN_MAX] = {static_cast<char>(first)};
    std::size_t count = 1;
    for (;;) {
        std::mbstate_t shift{};
        wchar_t character = 0;
        const std::size_t used = std::mbrtowc(&character, bytes, count, &shift);
        if (used != static_cast<std::size_t>(-2) && used != static_cast<std::size_t>(-1))
            return static_cast<int>(character);
        if (used == static_cast<std::size_t>(-2) && count < sizeof bytes && byte_ready(fd, kSequenceWaitMilliseconds)) {
            const int next = read_byte(fd);
            if (next >= 0) {
                bytes[count++] = static_cast<char>(next);
                continue;
            }
        }
        state.queued.clear();
        for (std::size_t i = 1; i < count; ++i) state.queued += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
        state.queued_at = 0;
        return first;
    }
}

// The editor's source of characters.
int next_key(FILE* stream) {
    Editor& state = editor();
    if (state.queued_at < state.queued.size()) return static_cast<int>(state.queued[state.queued_at++]);
    const int fd = fileno(stream);
    const int first = read_byte(fd);
    if (first == kInterrupted) return kInterruptKey;
    if (first == EOF) return EOF;
    if (std::exchange(state.first_key, false) && state.quit_key && (first == 'q' || first == 'Q')) {
        state.quit_typed = true;
        return '\r';
    }
    if (first != 0x1b) return first >= 0x80 && MB_CUR_MAX > 1 ? decode_character(state, fd, first) : first;
    if (!byte_ready(fd, kEscapeWaitMilliseconds)) return kEscapeKey;
    // An escape sequence: the editor gets it as sent, except F1.
    std::string sequence(1, '\x1b');
    while (sequence.size() < 8 && byte_ready(fd, kSequenceWaitMilliseconds)) {
        const int next = read_byte(fd);
        if (next < 0) break;
        sequence += static_cast<char>(next);
        const bool introducer = sequence.size() == 2 && (next == '[' || next == 'O');
        const bool final_byte = sequence.size() > 2 && next >= 0x40 && next <= 0x7E &&
                                !(sequence.size() == 3 && sequence[1] == '[' && next == '[');
        if ((sequence.size() == 2 && !introducer) || final_byte) break;
    }
    for (const std::string_view help : kHelpSequences)
        if (sequence == help) return kHelpKey;
    state.queued.assign(sequence.begin() + 1, sequence.end());
    state.queued_at = 0;
    return 0x1b;
}

int end_line_with(LineEnd end) {
    editor().ended_by = end;
    rl_done = 1;
    return 0;
}

int on_escape(int, int) { return end_line_with(LineEnd::Cancel); }
int on_help(int, int) { return end_line_with(LineEnd::Help); }

char* complete(const char* typed, int state) {
    static std::size_t next = 0;
    if (state == 0) next = 0;
    const std::vector<std::string>* candidates = editor().completions;
    if (candidates == nullptr) return nullptr;
    while (next < candidates->size()) {
        const std::string& candidate = (*candidates)[next++];
        const std::string_view prefix(typed);
        if (!candidate.empty() && candidate.size() >= prefix.size() &&
            same_ignoring_case(std::string_view(candidate).substr(0, prefix.size()), prefix))
            return strdup(candidate.c_str());
    }
    return nullptr;
}

void start_editor(Editor& state) {
    rl_readline_name = "kalvenstat";
    rl_catch_signals = 0;  // Ctrl-C is ours (see terminal.h)
    rl_getc_function = next_key;
    rl_instream = stdin;
    rl_outstream = stderr;  // where dialogs are shown
    rl_completion_entry_function = complete;
    rl_initialize();
    rl_add_defun("kalv-cancel", on_escape, kEscapeKey);
    rl_add_defun("kalv-interrupt", on_escape, kInterruptKey);
    rl_add_defun("kalv-help", on_help, kHelpKey);
    using_history();
    state.ready = true;
}

// The text to put on the line as the editor gets characters: control bytes
// shown as '?', so that none of them acts as a key.
std::wstring initial_characters(std::string_view text) {
    std::wstring characters;
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t character = 0;
        std::size_t used = std::mbrtowc(&character, text.data(), text.size(), &state);
        if (used == 0 || used > text.size()) {
            character = static_cast<unsigned char>(text.front());
            used = 1;
            state = {};
        }
        if (character < L' ' || character == 0x7F) character = L'?';
        characters += character;
        text.remove_prefix(used);
    }
    return characters;
}

TypedLine read_edited_line(std::string_view prompt_text, std::string_view initial,
                           const std::vector<std::string>* completions, bool remember, bool quit_key) {
    if (take_interrupt()) {
        std::cerr << prompt_text << '\n';
        return {LineEnd::Cancel, {}};
    }
    Editor& state = editor();
    if (state.locale == static_cast<locale_t>(0)) state.locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    const locale_t previous = state.locale != static_cast<locale_t>(0) ? uselocale(state.locale) : static_cast<locale_t>(0);
    if (!state.ready) start_editor(state);
    state.ended_by = LineEnd::Entered;
    state.completions = completions;
    state.quit_key = quit_key;
    state.first_key = true;
    state.quit_typed = false;
    const std::wstring offered = initial_characters(initial);
    state.queued = offered;
    state.queued_at = 0;

    std::cerr << std::flush;
    const std::string prompt(prompt_text);
    char* line = readline(prompt.c_str());
    TypedLine result;
    if (line != nullptr) {
        // A value accepted as it was offered keeps its bytes, also those the
        // line showed as '?' or could not decode.
        result = {LineEnd::Entered, initial_characters(line) == offered ? std::string(initial) : std::string(line)};
        if (state.quit_typed) result.text = "q";
        if (remember && *line != '\0') add_history(line);
        std::free(line);
    } else {
        result.end = state.ended_by == LineEnd::Entered ? LineEnd::Closed : state.ended_by;
        std::cerr << '\n';
    }
    state.queued.clear();
    state.completions = nullptr;
    state.quit_key = false;
    if (previous != static_cast<locale_t>(0)) uselocale(previous);
    return result;
}

#endif

}  // namespace

bool line_editing_available() {
#if KALV_HAVE_LIBEDIT
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
#else
    return false;
#endif
}

TypedLine read_typed_line(std::string_view prompt, [[maybe_unused]] std::string_view initial,
                          [[maybe_unused]] const std::vector<std::string>* completions,
                          [[maybe_unused]] bool remember) {
    end_progress_line();
#if KALV_HAVE_LIBEDIT
    if (line_editing_available()) return read_edited_line(prompt, initial, completions, remember, false);
#endif
    return read_plain_line(prompt);
}

TypedLine read_pause_answer(std::string_view prompt) {
    end_progress_line();
#if KALV_HAVE_LIBEDIT
    if (line_editing_available()) return read_edited_line(prompt, {}, nullptr, false, true);
#endif
    return read_plain_line(prompt);
}

}  // namespace kalv::platform
