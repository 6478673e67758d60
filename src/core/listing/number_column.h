// A right-justified column of counts, or of sums that grow with them, in a
// printed table. The column keeps its usual width while every value fits
// with a blank before it; a larger value widens it for the whole table, so
// that no value runs into its left neighbour or turns into asterisks. A table
// fits its values first, then prints its headings and rows, each widened by
// the columns added.
#pragma once

#include <cstddef>
#include <string>

namespace kalv::core {

class NumberColumn {
public:
    static constexpr int kInteger = -1;

    // An In column of usual width `width`, or Fn.d with decimals >= 0.
    explicit NumberColumn(int width, int decimals = kInteger);

    // Widens the column, when need be, so that the value, in a field of the
    // usual width (or of `width`, for a row whose field differs) plus the
    // columns added, keeps a blank before it. True when the column widened.
    // A value that is not finite is left to print as asterisks.
    bool fit(double value);
    bool fit(double value, int width);

    // The columns added to the usual width.
    int extra() const { return extra_; }
    // The usual width plus the columns added.
    int width() const { return width_ + extra_; }

    // The value in a field of the usual width (or of `width`) plus the columns added.
    std::string field(double value) const;
    std::string field(double value, int width) const;
    // The value high + low (a figure carried past a double's digits) in a
    // field of the usual width plus the columns added, its digits past the
    // first `digits` significant ones as 0 (format_fixed_digits).
    std::string field(double high, double low, int digits) const;

    // The line with the added columns inserted as blanks before the 0-based
    // position; a line that ends at or before it is left as it is.
    std::string widen(std::string line, std::size_t position) const;

private:
    int width_;
    int decimals_;
    int extra_ = 0;
};

}  // namespace kalv::core
