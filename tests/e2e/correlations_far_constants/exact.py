#!/usr/bin/env python3
"""Exact slopes and constants of far.dat or missing.dat, pair-wise: least
squares of the decimals as written over the cases holding both values
(-99999999 is missing), in integer thousandths and Python's fractions.

    python3 exact.py [far.dat | missing.dat]

Prints each DEPENDENT on INDEPENDENT line with its slope and constant to
12 decimals and how far past its fifth decimal the constant's magnitude
lies, in units of that decimal.
"""
import sys
from decimal import Decimal, getcontext
from fractions import Fraction
from pathlib import Path

getcontext().prec = 40
MISSING = -99999999


def thousandths(field):
    whole, _, part = field.strip().partition(".")
    if int(whole) == MISSING and not part:
        return None
    sign = -1 if whole.startswith("-") else 1
    return int(whole) * 1000 + sign * int(part.ljust(3, "0"))


def decimal(q):
    return Decimal(q.numerator) / Decimal(q.denominator)


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else "far.dat"
    rows = Path(__file__).with_name(name).read_text().splitlines()
    columns = [[thousandths(row[k:k + 14]) for row in rows] for k in range(0, len(rows[0]), 14)]
    for j in range(len(columns)):
        for i in range(j):
            both = [(a, b) for a, b in zip(columns[i], columns[j]) if a is not None and b is not None]
            n = len(both)
            si, sj = sum(a for a, _ in both), sum(b for _, b in both)
            sxy = n * sum(a * b for a, b in both) - si * sj
            squares = {i: n * sum(a * a for a, _ in both) - si * si, j: n * sum(b * b for _, b in both) - sj * sj}
            sums = {i: si, j: sj}
            for dep, ind in ((i, j), (j, i)):
                slope = Fraction(sxy, squares[ind])
                constant = (Fraction(sums[dep], n) - slope * Fraction(sums[ind], n)) / 1000
                past = float(abs(constant) * 10**5 % 1)
                print(f"V{dep + 1} on V{ind + 1} ({n} cases): slope {decimal(slope):.12f}"
                      f"  constant {decimal(constant):.12f}  ({past:.6f} of a unit past the fifth decimal)")


if __name__ == "__main__":
    main()
