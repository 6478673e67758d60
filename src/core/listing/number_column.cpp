/*
 * Keeps a table column wide enough for its largest value. Calls to fit raise a shared extra width
 * that never shrinks, and field and widen apply it, so all values must be fitted before the first
 * line is printed, or earlier lines would not align with later ones.
 */
#include "core/listing/number_column.h"

#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>

namespace kalv::core {
namespace {

// Counts held as doubles are whole and far inside this.
constexpr double kLargestInteger = 9.0e18;

// The magnitude limit applies only to integer columns, where the value is cast to long long; a
// cast beyond that type's range is undefined.
bool printable(double value, int decimals) {
    return std::isfinite(value) && (decimals >= 0 || std::fabs(value) < kLargestInteger);
}

// Asterisks (an infinite t) keep the blank before them too.
std::string unprintable_field(int width) {
    return width > 1 ? ' ' + std::string(static_cast<std::size_t>(width - 1), '*') : std::string(1, '*');
}

std::string number_field(double value, int width, int decimals) {
    if (!printable(value, decimals)) return unprintable_field(width);
    if (decimals >= 0) return format_fixed(value, width, decimals);
    return format_int(static_cast<long long>(value), width);
}

}  // namespace

NumberColumn::NumberColumn(int width, int decimals) : width_(width), decimals_(decimals) {}

bool NumberColumn::fit(double value) { return fit(value, width_); }

bool NumberColumn::fit(double value, int width) {
    if (!printable(value, decimals_)) return false;
    // Formatting at width 0 measures the text itself. Five characters in a field of 5 need 5 + 1 -
    // 5 = 1 added column.
    const int needed = static_cast<int>(number_field(value, 0, decimals_).size()) + 1 - width;
    if (needed <= extra_) return false;
    extra_ = needed;
    return true;
}

std::string NumberColumn::field(double value) const { return field(value, width_); }

std::string NumberColumn::field(double value, int width) const {
    return number_field(value, width + extra_, decimals_);
}

std::string NumberColumn::field(double high, double low, int digits) const {
    if (!printable(high, decimals_) || !std::isfinite(low)) return unprintable_field(width_ + extra_);
    // An integer column prints the high part alone.
    if (decimals_ < 0) return number_field(high, width_ + extra_, decimals_);
    return format_fixed_digits(high, low, width_ + extra_, decimals_, digits);
}

std::string NumberColumn::widen(std::string line, std::size_t position) const {
    if (extra_ > 0 && position < line.size()) line.insert(position, static_cast<std::size_t>(extra_), ' ');
    return line;
}

}  // namespace kalv::core
