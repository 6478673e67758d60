#!/usr/bin/env python3
"""Exact slopes and constants of far.dat: least squares of the decimals as
written, in integer thousandths and Python's fractions.

    python3 exact.py [far.dat]

Prints each DEPENDENT on INDEPENDENT line with its slope and constant to
12 decimals, and where the constant lies within a unit of its fifth decimal.
"""
import sys
from decimal import Decimal, getcontext
from fractions import Fraction
from pathlib import Path


def thousandths(field):
    whole, _, part = field.strip().partition(".")
    sign = -1 if whole.startswith("-") else 1
    return int(whole) * 1000 + sign * int(part.ljust(3, "0"))


getcontext().prec = 40


def decimal(q):
    return Decimal(q.numerator) / Decimal(q.denominator)


def main():
    path = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).with_name("far.dat"))
    rows = [line.rstrip("\n") for line in path.read_text().splitlines() if line.strip()]
    columns = [[thousandths(row[k:k + 14]) for row in rows] for k in range(0, len(rows[0]), 14)]
    n = len(rows)
    sums = [sum(c) for c in columns]
    for j in range(len(columns)):
        for i in range(j):
            sxy = n * sum(a * b for a, b in zip(columns[i], columns[j])) - sums[i] * sums[j]
            for dep, ind in ((i, j), (j, i)):
                sii = n * sum(a * a for a in columns[ind]) - sums[ind] ** 2
                slope = Fraction(sxy, sii)
                constant = (Fraction(sums[dep], n) - slope * Fraction(sums[ind], n)) / 1000
                past = float(abs(constant) * 10**5 % 1)
                print(f"V{dep + 1} on V{ind + 1}: slope {decimal(slope):.12f}  constant {decimal(constant):.12f}"
                      f"  ({past:.6f} of a unit past the fifth decimal)")


if __name__ == "__main__":
    main()
