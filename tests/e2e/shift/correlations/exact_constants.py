#!/usr/bin/env python3
"""The exact constant terms of CORRELATIONS' regression equations on a shift
case's shifted data, as lines of the case's file `exact`.

    python3 exact_constants.py CASE_DIR [WEIGHT]

Reads CASE_DIR/shifted.dic and shifted.dat (implied decimals, as
make_shifted.py writes them) and takes variables 1 to 4, each case weighted
by variable WEIGHT when it is given (its cases all complete, as in both
cases). Each equation, dependent on independent: the weighted means m and
the slope b = S_xy / S_xx (sums of w (x - m)(y - m)), constant m_y - b m_x,
in exact rational arithmetic.
"""
import sys
from fractions import Fraction as F
from decimal import Decimal, getcontext
from pathlib import Path

getcontext().prec = 40


def layout(dictionary):
    fields = {}
    for record in dictionary.read_text().splitlines()[1:]:
        record = record.ljust(80)
        fields[int(record[1:6])] = (int(record[41:46]), int(record[46:49]), int(record[49:51] or 0))
    return fields


def main():
    case = Path(sys.argv[1])
    weight = int(sys.argv[2]) if len(sys.argv) > 2 else None
    fields = layout(case / "shifted.dic")
    rows = []
    for line in (case / "shifted.dat").read_text().splitlines():
        values = {}
        for number, (start, width, places) in fields.items():
            values[number] = F(int(line[start - 1:start - 1 + width]), 10 ** places)
        rows.append(values)
    w = [row[weight] if weight else F(1) for row in rows]
    total = sum(w)
    for j in range(2, 5):
        for i in range(1, j):
            for dependent, independent in ((i, j), (j, i)):
                y = [row[dependent] for row in rows]
                x = [row[independent] for row in rows]
                mx = sum(a * b for a, b in zip(w, x)) / total
                my = sum(a * b for a, b in zip(w, y)) / total
                sxx = sum(a * (b - mx) ** 2 for a, b in zip(w, x))
                sxy = sum(a * (b - mx) * (c - my) for a, b, c in zip(w, x, y))
                constant = my - sxy / sxx * mx
                value = Decimal(constant.numerator) / Decimal(constant.denominator)
                print(f"^ +V{dependent} +V{independent} +\\S+ +\\S+ +\\S+ +\\S+ +\\S+$\t4\t{value:.20E}")


if __name__ == "__main__":
    main()
