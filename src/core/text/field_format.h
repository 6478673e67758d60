// Fixed-width fields in the system's field notation (In, Fn.d, En.d, Gn.d,
// An, Ln, nX). A number too wide for its field fills it with asterisks.
#pragma once

#include <string>
#include <string_view>

namespace kalv::core {

std::string format_int(long long value, int width);                // In; I0 = least width
std::string format_fixed(double value, int width, int decimals);    // Fn.d; F0.d = least width
// Fn.d with the digits past the first `digits` significant ones as 0: a
// figure whose last digits no computation holds.
std::string format_fixed_digits(double value, int width, int decimals, int digits);
// The same of high + low, a figure carried past a double's digits (a
// double-double), rounded on the digits of the sum.
std::string format_fixed_digits(double high, double low, int width, int decimals, int digits);
// Fn.d with n > 0 into out[0, n): format_fixed's characters, without allocating.
void format_fixed_into(double value, int width, int decimals, char* out);
std::string format_exponent(double value, int width, int digits, char letter = 'E');  // En.d, Dn.d
std::string format_general(double value, int width, int digits);    // Gn.d; G0.d = least width
// 1PEn.d, 1PDn.d: one digit before the point and d after it (1.800000E+01).
std::string format_scaled_exponent(double value, int width, int decimals, char letter = 'E');
// 1PGn.d: Gn.d whose exponent form has one digit before the point.
std::string format_scaled_general(double value, int width, int digits);
// kPFn.d: the value times 10^k.
std::string format_fixed_scaled(double value, int width, int decimals, int scale);
// 1PGn.d: the fixed form of Gn.d, or 1PEn.d (d digits after the point).
std::string format_scaled_general_exponent(double value, int width, int digits);
std::string format_text(std::string_view text, int width);          // An: cut or blank-padded; A0 = own length
std::string format_logical(bool value, int width);                  // Ln: T or F, right-justified
std::string blanks(int count);                                      // nX

}  // namespace kalv::core
