// Numbers of about 32 digits as the unevaluated sum of two doubles, for the
// few sums that must keep digits long double cannot: the residuals of a
// fit whose 1 - R^2 is 1E-21.
#pragma once

#include <cmath>

namespace kalv::core {

// A unit of double-double's last digit.
inline constexpr double kDoubleDoubleUnit = 0x1p-104;

struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;

    DoubleDouble() = default;
    DoubleDouble(double value) : hi(value) {}  // NOLINT: a double is one exactly
    DoubleDouble(double high, double low) : hi(high), lo(low) {}
    explicit operator double() const { return hi + lo; }
};

inline DoubleDouble from_long_double(long double value) {
    const double high = static_cast<double>(value);
    return {high, static_cast<double>(value - high)};
}

namespace double_double {

inline DoubleDouble quick_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

inline DoubleDouble exact_sum(double a, double b) {
    const double s = a + b;
    const double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

// a as head + tail, each of 26 bits at most, so that the product of any two
// halves is exact (Dekker). Where the build makes no FMA instructions
// std::fma is a library call, dearer than the split in a hot loop.
inline DoubleDouble split(double a) {
    const double scaled = 134217729.0 * a;  // 2^27 + 1
    const double head = scaled - (scaled - a);
    return {head, a - head};
}

// The rounding error of a b given its halves, so that a b = fl(a b) + it exactly.
inline double product_error(double product, const DoubleDouble& a, const DoubleDouble& b) {
    return ((a.hi * b.hi - product) + a.hi * b.lo + a.lo * b.hi) + a.lo * b.lo;
}

}  // namespace double_double

inline DoubleDouble operator+(const DoubleDouble& a, const DoubleDouble& b) {
    DoubleDouble s = double_double::exact_sum(a.hi, b.hi);
    const DoubleDouble t = double_double::exact_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = double_double::quick_sum(s.hi, s.lo);
    s.lo += t.lo;
    return double_double::quick_sum(s.hi, s.lo);
}

inline DoubleDouble operator-(const DoubleDouble& a) { return {-a.hi, -a.lo}; }
inline DoubleDouble operator-(const DoubleDouble& a, const DoubleDouble& b) { return a + -b; }

inline DoubleDouble operator*(const DoubleDouble& a, const DoubleDouble& b) {
    const double p = a.hi * b.hi;
    const double e = std::fma(a.hi, b.hi, -p) + (a.hi * b.lo + a.lo * b.hi);
    return double_double::quick_sum(p, e);
}

inline DoubleDouble operator/(const DoubleDouble& a, const DoubleDouble& b) {
    const double q1 = a.hi / b.hi;
    DoubleDouble r = a - b * DoubleDouble(q1);
    const double q2 = r.hi / b.hi;
    r = r - b * DoubleDouble(q2);
    const double q3 = r.hi / b.hi;
    return double_double::quick_sum(q1, q2) + DoubleDouble(q3);
}

// The square root to double-double's digits: a Newton step from the double's.
inline DoubleDouble square_root(const DoubleDouble& a) {
    const double root = std::sqrt(a.hi);
    if (!(root > 0.0)) return root;
    const DoubleDouble rest = a - DoubleDouble(root) * DoubleDouble(root);
    return double_double::quick_sum(root, rest.hi / (2.0 * root));
}

inline DoubleDouble& operator+=(DoubleDouble& a, const DoubleDouble& b) { return a = a + b; }
inline DoubleDouble& operator-=(DoubleDouble& a, const DoubleDouble& b) { return a = a - b; }

// Of normalized values (|lo| at most half a unit of hi), as every operation leaves them.
inline bool operator<(const DoubleDouble& a, const DoubleDouble& b) {
    return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo);
}
inline bool operator>(const DoubleDouble& a, const DoubleDouble& b) { return b < a; }

}  // namespace kalv::core
