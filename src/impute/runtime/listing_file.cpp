/*
 * Builds a paged listing in one append-mode file whose state the whole process shares. Opening
 * marks the page as full, so the first line printed starts a page with its header; from then on
 * lines_used decides whether text still fits. All text passes through put, which records a failed
 * write and lets the run go on, whereas a failed open or seek ends the run. With no listing open,
 * printing and closing do nothing.
 */
#include "impute/runtime/listing_file.h"

#include <cerrno>

#include "impute/runtime/engine_options.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/staged_file.h"
#include "impute/runtime/system_services.h"
#include "impute/runtime/text.h"

namespace impute::runtime {
namespace {

ListingFileState listing;

// Reports only the first failure of an opened listing; the run goes on but can no longer end with
// 0.
void note_listing_failure(int error) {
    if (listing.write_failed) return;
    listing.write_failed = true;
    report_output_failure(listing.name, error);
}

void put(std::string_view text) {
    if (listing.file == nullptr || text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), listing.file) != text.size()) note_listing_failure(errno);
}

[[noreturn]] void cannot_access(int error) {
    abort_with_file_error("Can't access listfile ", listing.name, error, true);
}

std::string trailing_blanks_dropped(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

ListingFileState& listing_file_state() { return listing; }

void open_listing_file(std::string_view title, std::string_view subtitle) {
    if (listing.file != nullptr) return;
    const std::string name = run_file_name("lst");
    // Appended to run after run, but never through a link planted at its name.
    std::FILE* file = open_for_appending(name);
    if (file == nullptr) abort_with_file_error("Can't open lstfile ", name, errno, true);
    listing = ListingFileState{};
    listing.file = file;
    listing.name = name;
    // Names and texts come from the control file: no raw byte of theirs reaches the listing.
    listing.title = printable_text(copy_token(title, 100, 2));
    listing.subtitle = printable_text(copy_token(subtitle, 304, 2));
}

void print_page_header() {
    if (listing.file == nullptr) return;
    // An append stream may report position 0 before its first write, so it is moved to the end
    // first; size then covers earlier runs too, and their text is parted from this page by a form
    // feed.
    if (std::fseek(listing.file, 0, SEEK_END) != 0) cannot_access(errno);
    const long size = std::ftell(listing.file);
    if (size < 0) cannot_access(errno);
    if (size > 0) put("\f");
    ++listing.page_number;

    std::string header;
    // At width 82 the title gets 51 columns: with 2 for the comma and blank and 24 for the time
    // that makes 77, one short of number_column (78), so a blank stays before the number.
    const std::size_t title_room = static_cast<std::size_t>(listing.page_width - 31);
    if (!listing.title.empty()) {
        header = listing.title.size() > title_room
                     ? trailing_blanks_dropped(listing.title.substr(0, title_room))
                     : listing.title;
        header += ", ";
    }
    header += current_time_text();
    const std::size_t number_column = static_cast<std::size_t>(listing.page_width - 4);
    if (header.size() < number_column) header.append(number_column - header.size(), ' ');
    header += format_text("%4d", listing.page_number);
    put(header);
    put("\n\n");
    listing.lines_used = 2;

    if (!listing.subtitle.empty()) {
        std::string_view rest = listing.subtitle;
        while (!rest.empty()) {
            std::string_view line = rest;
            const std::size_t backslash = rest.find('\\');
            if (backslash != std::string_view::npos && backslash + 1 < rest.size() &&
                rest[backslash + 1] == 'n') {
                line = rest.substr(0, backslash);
                // Both characters of the separator go, so a separator at the very end adds no
                // empty line.
                rest.remove_prefix(backslash + 2);
            } else {
                rest = {};
            }
            put(trailing_blanks_dropped(std::string(line.substr(0, listing.page_width))));
            put("\n");
            ++listing.lines_used;
        }
        put("\n");
        ++listing.lines_used;
    }
}

void print_listing_line(std::string_view text, int lines) {
    if (listing.file == nullptr) return;
    // With 52 lines used, lines = 3 just fits (55): two empty lines, then the text. With 53 used a
    // page begins and the empty lines are left out.
    if (listing.lines_used + lines > listing.page_length) {
        print_page_header();
    } else {
        for (int i = 1; i < lines; ++i) {
            put("\n");
            ++listing.lines_used;
        }
    }
    put(printable_text(text));
    put("\n");
    ++listing.lines_used;
}

bool ensure_listing_lines(int count) {
    if (listing.file == nullptr || listing.lines_used + count <= listing.page_length) return false;
    print_page_header();
    return true;
}

void close_listing_file() {
    if (listing.file == nullptr) return;
    // Buffered text may meet a full disk only here, so the close counts as a write.
    const bool closed = std::fclose(listing.file) == 0;
    const int error = errno;
    listing.file = nullptr;
    if (!closed) note_listing_failure(error);
}

}  // namespace impute::runtime
