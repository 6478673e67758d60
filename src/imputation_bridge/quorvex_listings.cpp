// The listings and logs of the package's steps: the log's warnings and
// errors, the listing rewritten into the form the system prints (the setup
// echo and result tables kept, repeated procedure banners dropped, each
// setup name followed by its variable's name) and its printing.
#include "imputation_bridge/quorvex_steps.h"

#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"
#include "platform/os/files.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kalv::imputation_bridge {
namespace {

// Turns a step's log and listing into what the system prints. filter_step_listing scans the log
// for errors, then has ListingRewriter transform the listing line by line and writes the result
// back over the same file. It leaves the path and outcome in a StepListing, from which
// print_step_listing later prints, so filtering has to come first. Lines are held as blank-padded
// strings of fixed width, and columns are counted from 1 in the helpers that take column ranges.
constexpr int kWidth = 128;     // listing lines are handled at this width
constexpr int kWidening = 26;   // a name annotation widens a line by this much
constexpr int kNameLength = 24;
constexpr char kFormFeed = '\f';

std::string padded(std::string_view text) {
    std::string line(text.substr(0, kWidth));
    line.resize(kWidth, ' ');
    return line;
}

int used_length(const std::string& line) { return static_cast<int>(core::trim_right(line).size()); }

bool is_blank(std::string_view text) { return core::trim(text).empty(); }

using core::is_digit;

std::string log_path(const QuorvexOptions& options, std::string_view step) {
    return run_file_path(options, "_" + std::string(step) + ".log");
}

std::string listing_path(const QuorvexOptions& options, std::string_view step) {
    return run_file_path(options, "_" + std::string(step) + ".LST");
}

// L(first:last), 1-based, as a view of the 128-character line.
std::string_view columns(const std::string& line, int first, int last) {
    // Ranges are clipped to the line and an inverted one gives an empty view, so callers may pass
    // ranges such as 1 to j - 1 with j = 1. The view points into the line and must be used or
    // copied before the line changes.
    first = std::max(first, 1);
    last = std::min(last, kWidth);
    if (last < first) return {};
    return std::string_view(line).substr(static_cast<std::size_t>(first - 1),
                                         static_cast<std::size_t>(last - first + 1));
}

// Puts the text right-aligned into L(first:last).
void right_justify(std::string& line, int first, int last) {
    last = std::min(last, kWidth);
    if (last < first) return;
    // Copied to a string because the line is overwritten next. Just the trailing blanks move to
    // the front: "AB   " in columns 1 to 5 becomes "   AB", and gaps inside the text stay.
    const std::string text(core::trim_right(columns(line, first, last)));
    const std::size_t width = static_cast<std::size_t>(last - first + 1);
    line.replace(static_cast<std::size_t>(first - 1), width, std::string(width - text.size(), ' ') + text);
}

// Replaces each occurrence of `old_text` that no digit follows (V12 is not a
// part of V123), then cuts the line back to its width.
void replace_names(std::string& line, const std::string& old_text, const std::string& new_text) {
    std::string result;
    std::size_t from = 0;
    for (std::size_t at; (at = line.find(old_text, from)) != std::string::npos;) {
        const std::size_t after = at + old_text.size();
        if (after < line.size() && is_digit(line[after])) {
            // A longer name is copied through unchanged: with V12 as the old text, "V123" yields
            // "V12" here and its "3" with the next piece.
            result += line.substr(from, after - from);
        } else {
            result += line.substr(from, at - from) + new_text;
        }
        // The search goes on behind the old text, so a replacement that contains the old name is
        // not replaced again.
        from = after;
    }
    result += line.substr(from);
    line = padded(result);
}

// The first occurrence of `name` in L(1:h) followed by `next` (or by no
// digit when `next` is 0); 0 when none.
int find_name(const std::string& line, std::string_view name, char next, int h) {
    const std::string_view within = columns(line, 1, h);
    for (std::size_t at = within.find(name); at != std::string_view::npos; at = within.find(name, at + 1)) {
        const std::size_t after = at + name.size();
        // With a `next` character, both the name and that character must lie within L(1:h), so a
        // name ending exactly at h is not found. Without one, the test for a digit looks at the
        // full line.
        if (next != 0) {
            if (after < within.size() && within[after] == next) return static_cast<int>(at) + 1;
        } else if (after >= line.size() || !is_digit(line[after])) {
            return static_cast<int>(at) + 1;
        }
    }
    return 0;
}

// Rewrites one listing. The input is copied first and next_ is the shared read position, which a
// rule may move on by several lines, so one call of rewrite_line can consume more than one input
// line. An instance serves a single listing, since rewrite hands its output away. The step and
// names are held by reference and must outlive it.
class ListingRewriter {
public:
    ListingRewriter(const QuorvexOptions& options, std::string_view step, const SetupNames& names)
        : step_(step), names_(names) {
        const core::VariableTable& table = core::unit_set(options.input_set).variables;
        // One label per setup name, at the same index. Each is cut or padded to 24 characters, and
        // a position without a table entry gets blanks, so the widening of annotated lines is
        // constant.
        for (std::size_t p = 0; p < names.size(); ++p) {
            std::string name = p < table.names.size() ? table.names[p] : std::string();
            name.resize(kNameLength, ' ');
            variable_names_.push_back(std::move(name));
        }
    }

    std::vector<std::string> rewrite(const std::vector<std::string>& input) {
        for (const std::string& line : input) copy_.push_back(padded(line));
        while (next_ < copy_.size()) {
            std::string line = copy_[next_++];
            if (!rewrite_line(line)) break;
        }
        return std::move(output_);
    }

private:
    void write(const std::string& line) { output_.emplace_back(core::trim_right(line)); }
    void write_rest() {
        while (next_ < copy_.size()) write(copy_[next_++]);
    }
    bool contains(const std::string& line, std::string_view text) const {
        return line.find(text) != std::string::npos;
    }

    // Rules 1 to 14 for one line; false when the rewrite is done.
    bool rewrite_line(std::string& line) {
        // From this heading on, the rest is copied without annotation.
        if (contains(line, "Covariance of Estimates")) {
            write(line);
            write_rest();
            return false;
        }
        if (contains(line, "Setup listing") && !line.starts_with("RUN;")) {
            // The package's echo of the setup is kept as it stands.
            write(line);
            for (;;) {
                if (next_ >= copy_.size()) {
                    write(" ");
                    return false;
                }
                // The echo ends at the "RUN;" line, which is not written here. It stays in `line`
                // and goes through the rules below, where it becomes the "OUTPUT FOR" heading.
                line = copy_[next_++];
                if (line.starts_with("RUN;")) break;
                write(line);
            }
            write(" ");
        }
        if (contains(line, "putdata")) {
            write(line);
            write_rest();
            return false;
        }
        // Set before the banner test, so when a later banner is met this holds the banner's own
        // first six columns. The lines skipped after it do not change it.
        if (!is_blank(line)) first6_ = line.substr(0, 6);
        if (const std::size_t k = line.find("rocedure"); k != std::string::npos) {
            if (first_procedure_) {
                // The first banner is kept as a heading: what follows the word is blanked and a
                // leading form feed is taken off. The search text lacks its first letter so that
                // either case matches.
                std::fill(line.begin() + static_cast<std::ptrdiff_t>(k + 8), line.end(), ' ');
                if (line.front() == kFormFeed) line = padded(line.substr(1));
                first_procedure_ = false;
            } else {
                // A later procedure banner goes with the blank lines after it.
                for (;;) {
                    if (next_ >= copy_.size()) return false;
                    line = copy_[next_++];
                    if (!is_blank(line)) break;
                }
                if (line.starts_with("Coefficients") && first6_ != "Impute") {
                    // The "Coefficients" line is dropped together with the line after it. next_
                    // may then pass the end of the copy, which is why the loops compare with < and
                    // not with !=.
                    ++next_;
                    return true;
                }
            }
        }
        // This acts on the system's own listing and not on the rewritten lines. With a page length
        // of 60, an "Impute" line starts a new page from line count 52 on; a page length of 0
        // turns this off.
        const core::SessionSettings& settings = core::session_settings();
        if (line.starts_with("Impute") && settings.PageLength > 0 &&
            core::listing_state().LineCount + 8 >= settings.PageLength)
            core::start_new_page();

        // h is the last used column. Each rule that widens the line must raise it as well, because
        // later searches look no further than h.
        int h = used_length(line);
        const bool regress = step_ == "REGRESS";
        if (line.starts_with("Variable") || line.starts_with("Impute") || contains(line, "Problem") ||
            line.starts_with("Analysis")) {
            write(" ");
            if (regress || step_ == "IMPUTE") {
                const std::size_t j = columns(line, 1, h).find(regress ? "Estimate" : "Observed");
                if (j != std::string::npos) {
                    // The heading is pushed right by the width of an annotation, so that it still
                    // stands over figures moved by annotate. Text past column 128 is cut off.
                    line.insert(j, static_cast<std::size_t>(kWidening), ' ');
                    line.resize(kWidth);
                    h += kWidening;
                }
            }
        }
        if (regress && columns(line, 1, h).find("Lower") != std::string::npos) {
            // The first 26 columns are repeated in front, which moves the line right by that much:
            // text at column 30 goes to column 56.
            line = padded(line.substr(0, kWidening) + line);
            h += kWidening;
        }
        if (line.starts_with("Intercept")) {
            // The figures move first, while h is still the old length: with h = 40 their last
            // character goes to column 65. Then the word itself is set to end in column 10, where
            // annotated names at the line start also end.
            right_justify(line, 10, h + kWidening - 1);
            right_justify(line, 1, 10);
            h += kWidening;
        }
        if (contains(line, "XACT")) {
            right_justify(line, 10, h + kWidening - 1);
            // Column 1 is dropped and columns 2 to 10 move one to the left, after which the text
            // is set to end in column 9.
            const std::string moved(columns(line, 2, 10));
            line.replace(0, 10, moved + " ");
            right_justify(line, 1, 9);
            h += kWidening;
        }
        // Names are tried in setup order, and the line and h carry over from one to the next, so a
        // later name is searched for in the already widened line.
        for (std::size_t p = 0; p < names_.size(); ++p) annotate(line, h, p);
        if (line.starts_with("RUN;")) line = padded("OUTPUT FOR " + std::string(step_));
        write(line);
        return true;
    }

    // Writes the variable's name after its setup name in the line.
    void annotate(std::string& line, int& h, std::size_t p) {
        std::string name(core::trim_right(names_[p]));
        const std::string& label = variable_names_[p];
        int e = static_cast<int>(name.size());
        // A name of the full 8 characters has no room for a blank after it, so any character but a
        // digit may follow; shorter names need a blank.
        int j = find_name(line, name, e == 8 ? 0 : ' ', h);
        if (j == 0 || (j >= 2 && line[static_cast<std::size_t>(j - 2)] != ' ')) {
            // A name with a suffix, such as V12.1.
            j = find_name(line, name, '.', h);
            if (j == 0) return;
            // Takes the name and up to four more characters: V12 at column 1 reads L(1:7), and
            // "V12.1" becomes the name to annotate, with e = 5.
            name = std::string(core::trim_right(columns(line, j, j + e + 3)));
            e = static_cast<int>(name.size());
        }
        // A line that already holds the label is left alone, so it is not annotated a second time
        // with the same text.
        if (line.find(label) != std::string::npos) return;
        const int after = j + e;
        if (after >= h) {
            // The name is the last thing on the line, so 24 columns are cleared from its start and
            // h moves to their end. The name is lost here and comes back with the annotation
            // below.
            std::fill_n(line.begin() + (j - 1), std::min(kNameLength, kWidth - j + 1), ' ');
            h = std::min(j + kNameLength - 1, kWidth);
        }
        const int reach = j - e + kNameLength;
        // k becomes the first non-blank column after the name, or reach + 1 when there are just
        // blanks up to there. It decides whether other text follows.
        int k = after;
        while (k <= reach && k <= kWidth && line[static_cast<std::size_t>(k - 1)] == ' ') ++k;
        if (k > reach) k = reach + 1;
        int start = j;
        // A name with nothing before it starts its annotation at the 8-column field that ends with
        // the name: V12 in columns 6 to 8 gives a start of 1.
        if (is_blank(columns(line, 1, j - 1))) start = std::max(j + e - 8, 1);
        const std::string annotated = name + ": " + label;
        if (is_blank(columns(line, k, h))) {
            // Nothing follows the name, so the annotation is written over the line without
            // widening it, cut at column h. For V12 at columns 6 to 8 with h = 29, all 29
            // characters of name, colon and label fit.
            const int width = h - start + 1;
            if (width > 0) {
                std::string field = annotated.substr(0, static_cast<std::size_t>(width));
                field.resize(static_cast<std::size_t>(width), ' ');
                line.replace(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(width), field);
            }
            return;
        }
        std::string name10 = name;
        name10.resize(std::max<std::size_t>(name10.size(), 10), ' ');
        const std::string right10 = std::string(10 - std::min<std::size_t>(name.size(), 10), ' ') + name;
        // The 10-column name field becomes 10 + 2 + 24 = 36 columns with the name right-aligned,
        // which is the 26 that h is raised by.
        if (start == 1) {
            replace_names(line, name10, right10 + ": " + label);
        } else if (step_ == "DESCRIBE") {
            // In DESCRIBE the label is cut to 20 characters and two more blanks are consumed, so
            // 12 columns become 32. The text after column 1 is then moved left against it, and two
            // columns before "Cases" are taken out.
            replace_names(line, name10 + "  ", right10 + ": " + label.substr(0, 20));
            const std::string rest(core::trim(columns(line, 2, kWidth)));
            line = padded(line.substr(0, 1) + rest);
            if (const std::size_t c = line.find("Cases"); c != std::string::npos && c + 1 > 10)
                line = padded(line.substr(0, c - 2) + line.substr(c));
        } else {
            // Elsewhere the name gains a colon, a blank and the 24-character label, again 26
            // columns.
            replace_names(line, name, annotated);
        }
        h += kWidening;
    }

    std::string_view step_;
    const SetupNames& names_;
    std::vector<std::string> variable_names_;  // 24 characters each
    std::vector<std::string> copy_;            // the listing as read, 128 columns
    std::size_t next_ = 0;
    std::vector<std::string> output_;
    std::string first6_ = std::string(6, ' ');
    bool first_procedure_ = true;
};

// One notable line of a log: a blank line before it, then the line.
void show_log_line(std::string_view step, const std::string& line, bool fatal) {
    core::print_line(" ");
    const std::string text = std::string(step) + ": " + line;
    if (fatal) {
        core::report_error(text);
    } else {
        core::print_line(" " + text + "_");
    }
}

}  // namespace

bool scan_step_log(const QuorvexOptions& options, std::string_view step) {
    std::vector<std::string> lines;
    if (!read_text_lines(log_path(options, step), lines)) return false;
    // The first warning and the first error are shown; so is a later error
    // when the first concerned the bounds only. Any other error fails the step.
    std::size_t warning = lines.size();
    // For these three indexes lines.size() stands for "none". A log with a warning, a bounds error
    // and then another error sets all three and fails the step; with the first two alone the step
    // passes.
    std::size_t error = lines.size();
    std::size_t fatal = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        core::uppercase_outside_quotes(line);
        line.resize(core::trim_right(line).size());
        const bool is_error = line.find("ERROR") != std::string::npos;
        const bool bounds = line.find("BOUNDS") != std::string::npos;
        if (is_error && error == lines.size()) {
            error = i;
        } else if (is_error && !bounds && fatal == lines.size()) {
            fatal = i;
        } else if (!is_error && warning == lines.size() && line.find("WARNING") != std::string::npos) {
            warning = i;
        }
    }
    // Bounds errors alone do not fail the step. The text was put in upper case above, so the
    // comparison covers either case outside quotes.
    const bool first_fatal = error < lines.size() && lines[error].find("BOUNDS") == std::string::npos;
    if (first_fatal) fatal = lines.size();  // the first error already fails the step
    bool shown = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != warning && i != error && i != fatal) continue;
        show_log_line(step, lines[i], i == fatal || (i == error && first_fatal));
        shown = true;
    }
    if (shown) core::print_line(" ");
    return first_fatal || fatal < lines.size();
}

std::vector<std::string> rewrite_step_listing(const QuorvexOptions& options, std::string_view step,
                                              const SetupNames& names, const std::vector<std::string>& lines) {
    return ListingRewriter(options, step, names).rewrite(lines);
}

bool filter_step_listing(const QuorvexOptions& options, std::string_view step, const SetupNames& names,
                         StepListing& listing) {
    listing.step = std::string(step);
    listing.unwritten = false;
    listing.path = platform::resolve_existing_path(listing_path(options, step));
    const bool found = platform::file_exists(listing.path);
    // print_line clears AbortFlag: the failure is kept until the end.
    bool failed = scan_step_log(options, step);
    if (!found) {
        // Without a listing the step counts as failed, whatever the log said, and the path points
        // to the log instead.
        listing.path = platform::resolve_existing_path(log_path(options, step));
        failed = true;
    } else {
        std::vector<std::string> lines;
        if (read_text_lines(listing.path, lines) && !lines.empty())
            listing.unwritten = !write_text_lines(listing.path, rewrite_step_listing(options, step, names, lines));
    }
    // A listing that could not be written back sets AbortFlag but is not part of the returned
    // value; callers learn of it from listing.unwritten.
    if (failed || listing.unwritten) core::set_abort_flag();
    return failed;
}

void print_step_listing(const StepListing& listing, bool failed) {
    core::print_line("0" + listing.step + " PROCEDURE");
    if (failed) {
        if (!core::run_status().CancelFlag) core::print_line("-ABNORMAL TERMINATION OF DRAVLIN " + listing.step);
        return;
    }
    std::vector<std::string> lines;
    read_text_lines(listing.path, lines);
    for (const std::string& text : lines) {
        std::string line = padded(text);
        if (const std::size_t k = line.find("rocedure"); k != std::string::npos && k > 0) {
            // Cuts the line from the letter before the match and puts "step" there: "IMPUTE
            // Procedure" becomes "IMPUTE step". The test for k > 0 above keeps k - 1 from wrapping
            // around.
            line = padded(line.substr(0, k - 1) + "step");
            core::print_line(" ");
        }
        // A form feed is turned into a page start and not printed itself. Other lines are printed
        // unless they contain "Checker".
        if (line.front() == kFormFeed) {
            core::start_new_page();
            core::print_line("0" + std::string(core::trim_right(line.substr(1))) + "_");
        } else if (line.find("Checker") == std::string::npos) {
            core::print_line(" " + std::string(core::trim_right(line)) + "_");
        }
        // Tested after each line so that a cancel takes effect in the middle of a long listing;
        // the closing line is then not printed.
        if (core::run_status().CancelFlag) {
            core::set_abort_flag();
            return;
        }
    }
    core::print_line("-NORMAL TERMINATION OF DRAVLIN " + listing.step);
}

}  // namespace kalv::imputation_bridge
