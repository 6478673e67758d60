#!/usr/bin/env python3
"""CORRELATIONS far from 0 against exact fractions. Not run by CI.

    correlations_far.py make DIR [--cases 1000000] [--variables 21]
    correlations_far.py check DIR LISTING [--shift 100000000]

`make` writes DIR/near.dat (CASES cases of VARIABLES fields "%14.3f": V1 a
linear combination of the others plus noise, the others reproducible
pseudo-random values in [-500, 500)), DIR/far.dat (the same + 1E8, as
awk's sprintf("%14.3f", v + 100000000) writes it), DIR/bench.dic and the
run files near_regr, far_regr, near_pair, far_pair. `check` reads the
regression equations of LISTING and compares each slope and constant with
the exact least squares of the decimals as written (integer sums, Python's
fractions): a printed figure is right where the exact value rounds to it at
the digits printed (trailing zeros past the digits held are not digits).
"""
import argparse
import re
import sys
from decimal import Decimal, getcontext
from fractions import Fraction
from operator import mul
from pathlib import Path

from compare_binaries import mixed, write_dictionary

getcontext().prec = 50


def value(case, variable):
    return mixed(case, variable) % 1000000 - 500000  # thousandths


def thousandths(case, variables):
    xs = [value(case, v) for v in range(2, variables + 1)]
    y = 3000 + value(case, 0) // 2 + sum((k % 5 - 2) * x // 10 for k, x in enumerate(xs))
    return [y] + xs


def make(directory, cases, variables):
    directory.mkdir(parents=True, exist_ok=True)
    write_dictionary(directory, variables, 14, 3)
    with open(directory / "near.dat", "w") as near, open(directory / "far.dat", "w") as far:
        for c in range(1, cases + 1):
            units = thousandths(c, variables)
            near.write("".join("%14.3f" % (u / 1000) for u in units) + "\n")
            far.write("".join("%14.3f" % (u / 1000 + 100000000) for u in units) + "\n")
    for data in ("near", "far"):
        for name, keyword in (("regr", "REGR"), ("pair", "PAIR")):
            (directory / f"{data}_{name}.run").write_text(
                f"SET DP=.\nCORRELATIONS DICTIN=bench.dic DATAIN={data}.dat\n{data}\n"
                f"VARS=V1-V{variables} PRINT=({keyword})\n")


def read_columns(path):
    columns = None
    with open(path) as data:
        for line in data:
            fields = [line[k:k + 14] for k in range(0, len(line.rstrip("\n")), 14)]
            if columns is None:
                columns = [[] for _ in fields]
            for column, field in zip(columns, fields):
                whole, _, part = field.strip().partition(".")
                column.append(int(whole) * 1000 + (1 if not whole.startswith("-") else -1) * int(part.ljust(3, "0")))
    return columns


def exact_lines(directory):
    """Each x_i on x_j of near.dat in thousandths: slope sxy / syy and the
    means; cached in DIR/exact.txt (the pass over 1M cases takes minutes)."""
    cache = directory / "exact.txt"
    if not cache.exists():
        columns = read_columns(directory / "near.dat")
        n = len(columns[0])
        sums = [sum(c) for c in columns]
        squares = [n * sum(map(mul, c, c)) - s * s for c, s in zip(columns, sums)]
        with open(cache, "w") as out:
            out.write(f"{n} " + " ".join(map(str, sums)) + "\n")
            for j in range(len(columns)):
                for i in range(j):
                    sxy = n * sum(map(mul, columns[i], columns[j])) - sums[i] * sums[j]
                    out.write(f"{i + 1} {j + 1} {sxy} {squares[i]} {squares[j]}\n")
    rows = cache.read_text().splitlines()
    first = rows[0].split()
    n, sums = int(first[0]), [int(x) for x in first[1:]]
    lines = {}
    for row in rows[1:]:
        i, j, sxy, sxx, syy = (int(x) for x in row.split())
        for a, b, sbb in ((i, j, syy), (j, i, sxx)):
            lines[(a, b)] = (Fraction(sxy, sbb), Fraction(sums[a - 1], n), Fraction(sums[b - 1], n))
    return lines


def digits_right(printed, exact):
    """The significant digits of `printed` that are right: where the exact value
    rounds to it; trailing zeros past them count as not printed."""
    text = printed.strip()
    decimals = len(text.partition(".")[2])
    shown = Decimal(text)
    target = Decimal(exact.numerator) / Decimal(exact.denominator)
    rounded = target.quantize(Decimal(1).scaleb(-decimals))
    significant = len(text.replace("-", "").replace(".", "").lstrip("0"))
    if rounded == shown:
        return significant, True
    # A figure ending in zeros past its held digits: right if the exact value
    # rounds to it with those zeros dropped.
    stripped = text.rstrip("0")
    held = len(stripped.partition(".")[2])
    if held < decimals and Decimal(stripped) == target.quantize(Decimal(1).scaleb(-held)):
        return significant - (decimals - held), True
    return significant, False


def check(directory, listing, shift):
    lines = exact_lines(directory)
    pattern = re.compile(r"^\s*V(\d+)\s+V(\d+)\s+(\S+)\s+(\S+)")
    wrong = right_digits = figures = 0
    for line in Path(listing).read_text(errors="replace").splitlines():
        match = pattern.match(line)
        if not match:
            continue
        i, j = int(match.group(1)), int(match.group(2))
        if (i, j) not in lines:
            continue
        if not all(re.fullmatch(r"-?\d*\.\d+", f) for f in (match.group(3), match.group(4))):
            continue
        slope, mean_i, mean_j = lines[(i, j)]
        # Thousandths; the shift moves both means.
        constant = mean_i + shift * 1000 - slope * (mean_j + shift * 1000)
        for printed, exact, scale in ((match.group(3), slope, 1), (match.group(4), constant, Fraction(1, 1000))):
            figures += 1
            digits, ok = digits_right(printed, exact * scale)
            if ok:
                right_digits += digits
            else:
                wrong += 1
                print(f"wrong: V{i} on V{j} {printed} exact {float(exact * scale)!r}")
    print(f"{figures} figures, {wrong} wrong, {right_digits} right digits")
    return 1 if wrong else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=("make", "check"))
    parser.add_argument("directory")
    parser.add_argument("listing", nargs="?")
    parser.add_argument("--cases", type=int, default=1000000)
    parser.add_argument("--variables", type=int, default=21)
    parser.add_argument("--shift", type=int, default=0)
    arguments = parser.parse_args()
    directory = Path(arguments.directory)
    if arguments.action == "make":
        make(directory, arguments.cases, arguments.variables)
        return 0
    return check(directory, arguments.listing, arguments.shift)


if __name__ == "__main__":
    sys.exit(main())
