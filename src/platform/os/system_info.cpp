/*
 * Answers questions about locale, time and CPU use, and holds the settings made once at start-up.
 * current_date_time tries its sources in order: the clock set by fix_clock_for_testing, then
 * KALV_FIXED_CLOCK, then the system's local time. Both fixed forms work out the weekday from the
 * date, so it cannot contradict it. The start-up functions change state of the process or the
 * calling thread and report no failure.
 */
#include "platform/os/system_info.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace kalv::platform {
namespace {

// Guards fixed_clock, which any caller of current_date_time reads.
std::mutex clock_mutex;
std::optional<DateTime> fixed_clock;

// Does not check the date: 2026-02-30 is built too, and ok() on the result tells that it does not
// exist.
std::chrono::year_month_day calendar_date(int year, int month, int day) {
    return std::chrono::year_month_day{std::chrono::year{year},
                                       std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}};
}

int weekday_of(int year, int month, int day) {
    const std::chrono::sys_days days{calendar_date(year, month, day)};
    // c_encoding counts from Sunday = 0, as tm_wday does: 2026-12-14, a Monday, gives 1.
    return static_cast<int>(std::chrono::weekday{days}.c_encoding());
}

// "YYYY-MM-DD HH:MM:SS"; nothing when the text is not such an instant.
std::optional<DateTime> parse_fixed_clock(const char* text) {
    DateTime when{};
    // Catches text after the seconds: "2026-12-14 06:41:08Z" makes seven conversions instead of
    // six and is refused.
    char tail = '\0';
    if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &when.year, &when.month, &when.day,
                    &when.hour, &when.minute, &when.second, &tail) != 6)
        return std::nullopt;
    // Second 60 is let through as a leap second; hour 24 is not.
    if (!calendar_date(when.year, when.month, when.day).ok() || when.hour < 0 || when.hour > 23 || when.minute < 0 || when.minute > 59 ||
        when.second < 0 || when.second > 60)
        return std::nullopt;
    when.weekday = weekday_of(when.year, when.month, when.day);
    return when;
}

}  // namespace

char locale_decimal_symbol() {
    // A private locale object: setlocale would change how the whole program
    // writes and reads numbers.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    // The environment may name a locale that is not installed.
    if (loc == static_cast<locale_t>(nullptr)) return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    char symbol = '.';
    // A symbol of more than one byte cannot be one character of a field.
    if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') symbol = radix[0];
    // Only now, since radix points into the locale's data; symbol is a copy.
    freelocale(loc);
    return symbol;
}

DateTime current_date_time() {
    {
        std::lock_guard lock(clock_mutex);
        if (fixed_clock) return *fixed_clock;
    }
    if (const char* text = std::getenv("KALV_FIXED_CLOCK")) {
        // A value that does not parse is passed over, and the real clock answers.
        if (auto when = parse_fixed_clock(text)) return *when;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0: December 2026 arrives as 126 and 11.
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min,         local.tm_sec,     local.tm_wday};
}

void fix_clock_for_testing(const DateTime& when) {
    DateTime fixed = when;
    fixed.weekday = weekday_of(when.year, when.month, when.day);
    std::lock_guard lock(clock_mutex);
    fixed_clock = fixed;
}

void unfix_clock_for_testing() {
    std::lock_guard lock(clock_mutex);
    fixed_clock.reset();
}

std::string date_time_text(const DateTime& when) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = (when.weekday >= 0 && when.weekday < 7) ? kDays[when.weekday] : "???";
    const char* month = (when.month >= 1 && when.month <= 12) ? kMonths[when.month - 1] : "???";
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d", day, month, when.day,
                  when.hour, when.minute, when.second, when.year);
    return text;
}

// Adds up all threads, so it can run faster than the wall clock. A failed call gives 0.0.
double cpu_time_seconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void flush_denormals_to_zero() {
#if defined(__SSE__)
    // The mode belongs to the calling thread, so threads already running keep theirs. It covers
    // SSE results only; without SSE nothing is set.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
#endif
}

// An ignored signal stays ignored across exec, so programs started later inherit this.
void ignore_file_size_signal() { ::signal(SIGXFSZ, SIG_IGN); }

void open_closed_standard_descriptors() {
    // Upwards from 0, as the open below relies on the lower numbers being taken.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, since those below are open.
        const int opened = ::open("/dev/null", O_RDWR);
        // If another number came back, the descriptor is moved to fd and the spare closed. If the
        // open failed, fd stays closed.
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace kalv::platform
