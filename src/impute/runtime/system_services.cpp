/*
 * Answers the engine's questions about time, free memory and temporary files, letting the
 * environment override the system's own figure. The variables are read again on each call, and a
 * time or memory figure that does not parse is passed over in favour of the system's. The one
 * piece of shared state is memory_for_testing, written by its setter and looked at before both the
 * environment and the system.
 */
#include "impute/runtime/system_services.h"

#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace impute::runtime {
namespace {

std::int64_t memory_for_testing = 0;

// "YYYY-MM-DD HH:MM:SS" as a valid date, or false.
bool parse_fixed_clock(const char* text, std::tm& when) {
    int year, month, day, hour, minute, second;
    char end;
    // The closing %c catches trailing text: "2026-01-02 03:04:05" converts 6 fields and passes,
    // the same with a "Z" behind it converts 7 and is refused.
    if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &end) != 6) {
        return false;
    }
    std::tm given{};
    given.tm_year = year - 1900;
    given.tm_mon = month - 1;
    given.tm_mday = day;
    given.tm_hour = hour;
    given.tm_min = minute;
    given.tm_sec = second;
    std::tm normal = given;
    const time_t seconds = timegm(&normal);  // also fills the weekday
    // timegm carries impossible fields over instead of refusing them, so a field that changed
    // betrays a bad date: 2026-02-30 comes back as 2 March, its tm_mon 1 turned into 2.
    if (seconds == static_cast<time_t>(-1) || normal.tm_year != given.tm_year ||
        normal.tm_mon != given.tm_mon || normal.tm_mday != given.tm_mday ||
        normal.tm_hour != given.tm_hour || normal.tm_min != given.tm_min || normal.tm_sec != given.tm_sec) {
        return false;
    }
    when = normal;
    return true;
}

}  // namespace

std::string current_time_text() {
    std::tm when{};
    const char* fixed = std::getenv("KALV_FIXED_CLOCK");
    if (fixed == nullptr || !parse_fixed_clock(fixed, when)) {
        const time_t now = std::time(nullptr);
        localtime_r(&now, &when);
    }
    // Day names and months in English whatever the user's locale.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char text[64] = {};
    if (c_locale != static_cast<locale_t>(nullptr)) {
        strftime_l(text, sizeof text, "%a %b %e %H:%M:%S %Y", &when, c_locale);
    } else {
        std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &when);  // the program never sets a locale
    }
    return text;
}

std::int64_t available_physical_memory() {
    if (memory_for_testing > 0) return memory_for_testing;
    if (const char* figure = std::getenv("KALV_IMPUTE_AVAILABLE_MEMORY")) {
        char* end = nullptr;
        const long long bytes = std::strtoll(figure, &end, 10);
        // The whole text must be one positive number: "4096" counts, "4096k" stops at the k and is
        // ignored.
        if (end != figure && *end == '\0' && bytes > 0) return bytes;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a figure it cannot supply; the caller then gets 0.
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<std::int64_t>(pages) * page_size;
}

void set_available_memory_for_testing(std::int64_t bytes) { memory_for_testing = bytes; }

int create_temporary_file(std::string& name) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = (folder != nullptr && folder[0] != '\0') ? folder : P_tmpdir;
    if (pattern.back() != '/') pattern += '/';
    pattern += "imputeXXXXXX";
    // mkostemp writes the unique letters over the six X in place, so pattern holds the real name
    // afterwards; name is set only on success.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) name = pattern;
    return fd;
}

}  // namespace impute::runtime
