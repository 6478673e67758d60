// Locale, clock and CPU time.
#pragma once

#include <string>

namespace kalv::platform {

// The decimal symbol of the user's locale (LC_NUMERIC from the environment),
// read without changing the process's own numeric locale.
char locale_decimal_symbol();

struct DateTime {
    int year, month, day;       // month 1-12
    int hour, minute, second;
    int weekday;                // 0 = Sunday
};

// The current local date and time. Tests fix it with KALV_FIXED_CLOCK
// ("YYYY-MM-DD HH:MM:SS") or fix_clock_for_testing.
DateTime current_date_time();
void fix_clock_for_testing(const DateTime& when);  // weekday taken from the date
void unfix_clock_for_testing();                    // back to the real clock

// "Mon Dec 14 06:41:08 2026": weekday and month abbreviated, day in 2 columns.
std::string date_time_text(const DateTime& when);

// Results too small to be represented become zero (set once at start-up).
void flush_denormals_to_zero();

// A write beyond the file-size limit (ulimit -f) fails with EFBIG, reported
// like a full disk, instead of killing the program (set once at start-up).
void ignore_file_size_signal();

// Standard input, output and error that were closed when the program
// started (`cmd >&- 2>&-`) are opened on /dev/null, so that no file the
// program opens takes their numbers and gets the listing or a message
// meant for them. Called first of all.
void open_closed_standard_descriptors();

// CPU time of this process in seconds.
double cpu_time_seconds();

}  // namespace kalv::platform
