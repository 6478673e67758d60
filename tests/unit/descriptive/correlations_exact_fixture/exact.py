#!/usr/bin/env python3
"""Exact figures of the CORRELATIONS rows of correlations_exact_test.cpp.

    python3 exact.py ROW

Rational least squares of the decimals as written (Python's fractions), square
roots in 40-digit decimals. ROW is one of: mtcars8 (drat, qsec + 1E8),
mtcars6 (six variables + 1E6), wholeN (part-whole, N = 4 or 8), t14, f200.
"""
import sys
from decimal import Decimal, getcontext
from fractions import Fraction as F
from pathlib import Path

getcontext().prec = 40


def dec(q):
    return Decimal(q.numerator) / Decimal(q.denominator)


def root(q):
    return dec(q).sqrt()


def pair(xs, ys):
    """Both equations of a pair, unweighted: x on y, then y on x."""
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    syy = sum((y - my) ** 2 for y in ys)
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    r2 = sxy * sxy / (sxx * syy)
    rest = 1 - r2
    sign = 1 if sxy > 0 else -1
    f = r2 * (n - 2) / rest
    spread = F(n - 1) * rest / (n - 2)
    bx, by = sxy / syy, sxy / sxx
    return {
        "t": sign * root(f), "F": dec(f),
        "x on y": (dec(bx), dec(mx - bx * my), root(sxx / (n - 1) * spread)),
        "y on x": (dec(by), dec(my - by * mx), root(syy / (n - 1) * spread)),
    }


def show(name, p):
    print(f"{name}: t {p['t']:.20E}  F {p['F']:.20E}")
    for way in ("x on y", "y on x"):
        slope, constant, error = p[way]
        print(f"  {way}: slope {slope:.20E}  constant {constant:.20E}  SE {error:.20E}")


def mtcars(shift, columns):
    here = Path(__file__).with_name("mtcars.txt")
    rows = [[F(v) for v in line.split()] for line in here.read_text().splitlines() if line.strip()]
    return [[row[c] + shift for c in columns] for row in rows]


def main():
    row = sys.argv[1]
    if row == "mtcars8":
        data = mtcars(10 ** 8, [3, 5])
        show("V1 V2", pair([r[0] for r in data], [r[1] for r in data]))
    elif row == "mtcars6":
        data = mtcars(10 ** 6, range(6))
        for j in range(1, 6):
            for i in range(j):
                show(f"V{i + 1} V{j + 1}", pair([r[i] for r in data], [r[j] for r in data]))
    elif row.startswith("whole"):
        places = int(row[5:])
        x1 = [F(i, 10) for i in range(1000)]
        x2 = [F(37 * i % 1009, 100) for i in range(1000)]
        e = [F(1 if i // 3 % 2 == 0 else -1, 10 ** places) for i in range(1000)]
        x3 = [1000 - a - b + c for a, b, c in zip(x1, x2, e)]
        items = [x1, x2, x3]
        for k, item in enumerate(items):
            rest = [sum(items[m][i] for m in range(3) if m != k) for i in range(1000)]
            print(f"V{k + 1} WHOLE: t {pair(item, rest)['t']:.20E}")
    elif row == "t14":
        x = [F(i, 10) for i in range(700)]
        y = [7 + 3 * a + F(1 if i // 3 % 2 == 0 else -1, 10 ** 11) for i, a in enumerate(x)]
        show("V1 V2", pair(x, y))
    elif row == "f200":
        xh = [7919 * i % 100003 for i in range(200000)]
        eh = [104729 * i % 99991 - 49995 for i in range(200000)]
        x = [F(a, 100) for a in xh]
        y = [F(10 * a + 4 * b, 1000) for a, b in zip(xh, eh)]
        show("V1 V2", pair(x, y))
    else:
        sys.exit(f"no row {row}")


if __name__ == "__main__":
    main()
