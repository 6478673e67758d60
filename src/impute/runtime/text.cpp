/*
 * Cuts, trims and formats short texts. The string form of copy_token does all the selecting, and
 * the buffer form only measures its source, calls it and copies the result back. printable_text
 * and format_text stand apart from these, and nothing here keeps state between calls.
 */
#include "impute/runtime/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace impute::runtime {

std::string copy_token(std::string_view source, int max_length, int mode) {
    if (mode < 0 || mode > 3) return {};
    std::size_t examined = source.size();
    if (max_length >= 1 && static_cast<std::size_t>(max_length) < examined) examined = max_length;
    std::size_t end = 0;
    while (end < examined) {
        // Taken as unsigned so that bytes from 128 up, negative in a signed char, are not mistaken
        // for control characters.
        const unsigned char c = static_cast<unsigned char>(source[end]);
        if (c < 32 || c == 127) break;
        ++end;
    }
    std::size_t begin = 0;
    if (mode >= 2) {
        while (begin < end && source[begin] == ' ') ++begin;
    }
    // Bounded by begin, so a token of blanks alone ends up empty. With mode 2, "  ab " gives begin
    // 2 and end 4, hence "ab".
    if (mode >= 1) {
        while (end > begin && source[end - 1] == ' ') --end;
    }
    std::string token(source.substr(begin, end - begin));
    if (mode == 3) {
        for (char& c : token) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return token;
}

int copy_token(char* destination, const char* source, int max_length, int mode) {
    if (destination == nullptr) return 0;
    const char* from = source != nullptr ? source : destination;
    // Never look past max_length characters, even for a source without a NUL.
    const std::size_t length = max_length >= 1 ? strnlen(from, static_cast<std::size_t>(max_length))
                                               : std::strlen(from);
    const std::string token = copy_token(std::string_view(from, length), max_length, mode);
    // token is a copy of its own, so source and destination may be the same buffer even when
    // dropped blanks shift the text.
    std::memmove(destination, token.data(), token.size());
    destination[token.size()] = '\0';
    return static_cast<int>(token.size());
}

std::string printable_text(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~') c = '?';
    }
    return shown;
}

std::string format_text(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The measuring call uses up its argument list, so the writing call needs a second one.
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text;
    // A negative length, vsnprintf's sign of an error, yields an empty text just as 0 does.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

}  // namespace impute::runtime
