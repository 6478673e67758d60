/*
 * Checks the decimal symbol taken from the user's locale, the fixed-width date text, the current
 * date and time, and the CPU clock. The locale test compiles a small locale with localedef and
 * selects it through environment variables, then checks that the process's own number format did
 * not change. For the clock, a value given to fix_clock_for_testing wins over KALV_FIXED_CLOCK,
 * which wins over the real time; the first outlasts a scope, so the clock tests call
 * unfix_clock_for_testing.
 */
#include "platform/os/system_info.h"

#include "platform/os/process.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kalv::platform {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) setenv(name, value, 1); else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string one_and_a_half() {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return text;
}

// Builds a locale of our own that has only a decimal comma, so the test
// does not depend on which locales the machine has installed.
class LocaleDecimalSymbolTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string source = dir_ + "/comma.src";
        std::ofstream(source) << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                 "grouping 3;3\nEND LC_NUMERIC\n";
        // Only LC_NUMERIC is defined, so localedef warns and says 1; the probe decides.
        run_program_and_wait({"localedef", "--quiet", "-c", "-i", source, dir_ + "/xx_COMMA"});
    }
    kalv::test_support::ScratchDirectory scratch_{"kalv-locale"};
    // Drops the trailing slash, as the uses above add their own. scratch_ must stay declared
    // first, because members are initialized in the order of declaration.
    const std::string dir_ = scratch_.path().substr(0, scratch_.path().size() - 1);
};

TEST_F(LocaleDecimalSymbolTest, ReadsUserLocaleWithoutChangingOurs) {
    // glibc's newlocale looks in LOCPATH, so it must be set before the probe and stay set for the
    // comma cases.
    ScopedEnv path("LOCPATH", dir_.c_str());
    {
        ScopedEnv all("LC_ALL", "C");
        EXPECT_EQ(locale_decimal_symbol(), '.');
    }
    {
        // A locale that is not there cannot be made.
        ScopedEnv all("LC_ALL", "xx_NOWHERE");
        EXPECT_EQ(locale_decimal_symbol(), '.');
    }
    // The cases above need no built locale, so they run even where this probe fails and the rest
    // is skipped.
    locale_t probe = newlocale(LC_NUMERIC_MASK, "xx_COMMA", static_cast<locale_t>(nullptr));
    if (probe == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "localedef could not build a test locale";
    freelocale(probe);
    {
        // LC_ALL overrides LC_NUMERIC, so a value from the caller's environment would hide the one
        // set next.
        ScopedEnv all("LC_ALL", nullptr);
        ScopedEnv numeric("LC_NUMERIC", "xx_COMMA");
        EXPECT_EQ(locale_decimal_symbol(), ',');
    }
    {
        ScopedEnv all("LC_ALL", "xx_COMMA");
        EXPECT_EQ(locale_decimal_symbol(), ',');
    }
    // Our own numbers are still written with a point.
    EXPECT_EQ(one_and_a_half(), "1.5");
    // With a null locale setlocale only asks for the current name.
    EXPECT_EQ(std::string(setlocale(LC_NUMERIC, nullptr)), "C");
}

TEST(DateTimeText, FixedWidthEnglish) {
    struct Case {
        DateTime when;
        const char* expected;
    };
    // The last number is the weekday, 0 for Sunday, and is printed as given: 31 July 1999 was a
    // Saturday, yet the 0 there gives Sun. A one-digit day is padded with a blank, which keeps the
    // length at 24.
    const Case cases[] = {
        {{2026, 12, 4, 6, 41, 8, 5}, "Fri Dec  4 06:41:08 2026"},
        {{2026, 12, 14, 6, 41, 8, 1}, "Mon Dec 14 06:41:08 2026"},
        {{2024, 2, 29, 23, 59, 59, 4}, "Thu Feb 29 23:59:59 2024"},
        {{2000, 1, 1, 0, 0, 0, 6}, "Sat Jan  1 00:00:00 2000"},
        {{1999, 7, 31, 12, 5, 9, 0}, "Sun Jul 31 12:05:09 1999"},
    };
    for (const auto& c : cases) {
        std::string text = date_time_text(c.when);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(text.size(), 24u);
    }
}

TEST(CurrentDateTime, FixedByEnvironmentWithWeekdayFromDate) {
    struct Case {
        const char* clock;
        const char* expected;
    };
    const Case cases[] = {
        {"2026-12-04 06:41:08", "Fri Dec  4 06:41:08 2026"},
        {"2026-12-14 06:41:08", "Mon Dec 14 06:41:08 2026"},
        {"2024-02-29 13:07:00", "Thu Feb 29 13:07:00 2024"},
        {"2000-01-01 00:00:00", "Sat Jan  1 00:00:00 2000"},
        {"1999-12-31 23:59:59", "Fri Dec 31 23:59:59 1999"},
    };
    // A clock fixed earlier in this process would override the variable in the cases below.
    unfix_clock_for_testing();
    for (const auto& c : cases) {
        ScopedEnv clock("KALV_FIXED_CLOCK", c.clock);
        EXPECT_EQ(date_time_text(current_date_time()), c.expected) << c.clock;
    }

    ScopedEnv clock("KALV_FIXED_CLOCK", "2026-12-04 06:41:08");
    DateTime when = current_date_time();
    EXPECT_EQ(when.year, 2026);
    EXPECT_EQ(when.month, 12);
    EXPECT_EQ(when.day, 4);
    EXPECT_EQ(when.hour, 6);
    EXPECT_EQ(when.minute, 41);
    EXPECT_EQ(when.second, 8);
    EXPECT_EQ(when.weekday, 5);
}

TEST(CurrentDateTime, FixForTestingOverridesEnvironment) {
    ScopedEnv clock("KALV_FIXED_CLOCK", "2026-12-04 06:41:08");
    fix_clock_for_testing({2024, 2, 29, 9, 30, 0, 0});  // weekday given wrong on purpose
    EXPECT_EQ(date_time_text(current_date_time()), "Thu Feb 29 09:30:00 2024");
    unfix_clock_for_testing();
    EXPECT_EQ(date_time_text(current_date_time()), "Fri Dec  4 06:41:08 2026");
}

TEST(CurrentDateTime, RealClockWhenUnsetOrMalformed) {
    unfix_clock_for_testing();
    // Bad values are refused whole, not normalized: 30 February does not become 2 March. The cast
    // gives the list one element type, without which it would not compile.
    for (const char* value : {static_cast<const char*>(nullptr), "2026-13-01 00:00:00",
                              "2026-02-30 00:00:00", "yesterday", "2026-12-04 06:41:08 extra"}) {
        ScopedEnv clock("KALV_FIXED_CLOCK", value);
        time_t now = time(nullptr);
        tm local{};
        localtime_r(&now, &local);
        DateTime when = current_date_time();
        // tm counts years from 1900 and months from 0, while DateTime holds both as written; the
        // weekdays agree, 0 being Sunday.
        EXPECT_EQ(when.year, local.tm_year + 1900) << (value ? value : "(unset)");
        EXPECT_EQ(when.month, local.tm_mon + 1) << (value ? value : "(unset)");
        EXPECT_EQ(when.weekday, local.tm_wday) << (value ? value : "(unset)");
    }
}

TEST(CpuTime, GrowsWithWork) {
    double start = cpu_time_seconds();
    EXPECT_GE(start, 0.0);
    // volatile keeps the compiler from dropping the additions, so the loop burns CPU time, which
    // sleeping would not.
    volatile double sink = 0;
    while (cpu_time_seconds() - start < 0.02) sink = sink + 1.0;
    EXPECT_GE(cpu_time_seconds() - start, 0.02);
}

}  // namespace
}  // namespace kalv::platform
