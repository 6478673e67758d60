#!/usr/bin/env python3
"""The shift test: adding a constant to the analysis variables must leave
every statistic that does not depend on location as it was.

    check_shift.py KALVENSTAT CASE_DIR

A case folder NAME holds NAME.run, which reads data.dic and data.dat, the
data (data.dic, data.dat) and the same data with a constant added to the
analysis variables (shifted.dic, shifted.dat). The run is made twice in
scratch folders, once on each, and the two listings are compared token by
token (tokens are separated by blanks, and a number after "=" is a token):

- every token prints the same, or
- both are the same number, printed another way (0.9641 and 9.6410E-01), or
- both are numbers and the shifted one is larger by the constant (a mean, a
  minimum, a value), within the printed digits, or
- the line matches a pattern of the file `moves`, and the token is one of
  the numbers it lets move (a sum, a constant term): each line of `moves` is
  a regular expression, optionally followed by a tab and the 1-based token
  numbers that may move (all numeric tokens when none are given).

The constant is 1E8 unless the file `constant` gives another. Lines and
tokens must match in number: a number that runs into its neighbour, or
turns into asterisks, fails.

A number that moves is held to its exact value where the file `exact` gives
one: each line a regular expression, a tab, a 1-based token number, a tab
and the exact value on the shifted data. The token of the first shifted line
the expression finds must print no more than 15 significant digits, each
but the zeros after the last non-zero one within half a unit of the exact
value.
"""
import re
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal, InvalidOperation
from pathlib import Path

NUMBER = re.compile(r"^[-+]?(\d{1,3}(,\d{3})+(\.\d*)?|\d+\.?\d*|\.\d+)([EeDd][-+]?\d+)?%?$")


def number(token):
    """The token's value and half a unit of its last printed digit, or None."""
    token = token.strip("|")  # a table's grid
    if not NUMBER.match(token):
        return None
    text = token.rstrip("%").replace(",", "").replace("D", "E").replace("d", "E")
    try:
        value = Decimal(text)
    except InvalidOperation:
        return None
    exponent = value.as_tuple().exponent
    return value, Decimal(5).scaleb(exponent - 1)


def held(token, exact):
    """Whether the printed token agrees with `exact` to its last non-zero digit."""
    significant = token.lstrip("-").replace(".", "").lstrip("0").rstrip("0")
    if len(significant) > 15:
        return False
    value = Decimal(token)
    # A unit of the last non-zero digit (of the last digit of a zero).
    unit = Decimal(1).scaleb((value.normalize() if value else value).as_tuple().exponent)
    return abs(value - exact) <= unit / 2


def check_exact(case, shifted):
    """Failures of the shifted listing's figures against the file `exact`."""
    failures = []
    path = case / "exact"
    if not path.exists():
        return failures
    for line in path.read_text().splitlines():
        if not line.strip():
            continue
        pattern, token, value = line.split("\t")
        found = next((text for text in shifted if re.search(pattern, text)), None)
        if found is None:
            failures.append(f"no shifted line matches {pattern}")
            continue
        printed = found.split()[int(token) - 1]
        if not held(printed, Decimal(value)):
            failures.append(f"shifted {printed}, exact {value}\n  {found}")
    return failures


def run(binary, case, name, data_prefix, work):
    for item in case.iterdir():
        if item.is_file():
            shutil.copy(item, work / item.name)
    shutil.copy(case / f"{data_prefix}.dic", work / "data.dic")
    shutil.copy(case / f"{data_prefix}.dat", work / "data.dat")
    result = subprocess.run(
        [binary, f"{name}.run", f"{name}.lst"], cwd=work, stdin=subprocess.DEVNULL,
        capture_output=True, text=True,
        env={"KALV_FIXED_CLOCK": "2026-01-02 03:04:05", "KALV_DIALOG_SCRIPT": "", "PATH": "/usr/bin:/bin"})
    listing = work / f"{name}.lst"
    if result.returncode != 0 or not listing.exists():
        print(f"{data_prefix}: exit code {result.returncode}\n{result.stderr}")
        return None
    return listing.read_text(errors="replace").splitlines()


def load_moves(case):
    moves = []
    path = case / "moves"
    if path.exists():
        for line in path.read_text().splitlines():
            if not line.strip():
                continue
            pattern, _, tokens = line.partition("\t")
            allowed = {int(t) for t in tokens.replace(",", " ").split()} if tokens.strip() else None
            moves.append((re.compile(pattern), allowed))
    return moves


def main():
    binary, case = str(Path(sys.argv[1]).resolve()), Path(sys.argv[2]).resolve()
    name = case.name
    constant = Decimal((case / "constant").read_text().strip()) if (case / "constant").exists() else Decimal("1E8")
    moves = load_moves(case)
    with tempfile.TemporaryDirectory() as base_dir, tempfile.TemporaryDirectory() as shifted_dir:
        base = run(binary, case, name, "data", Path(base_dir))
        shifted = run(binary, case, name, "shifted", Path(shifted_dir))
    if base is None or shifted is None:
        return 1
    failures = []
    if len(base) != len(shifted):
        failures.append(f"{len(base)} lines on the data, {len(shifted)} on the shifted data")
    for number_, (a, b) in enumerate(zip(base, shifted), start=1):
        if a == b:
            continue
        # "Mean(Y)=20.09": the number after an equals sign is a token.
        ta, tb = (re.sub(r"=(?=\S)", "= ", line).split() for line in (a, b))
        if len(ta) != len(tb):
            failures.append(f"line {number_}: tokens differ in number\n  {a}\n  {b}")
            continue
        free = set()
        for pattern, allowed in moves:
            if pattern.search(a):
                free |= set(range(1, len(ta) + 1)) if allowed is None else allowed
        for k, (x, y) in enumerate(zip(ta, tb), start=1):
            if x == y or k in free:
                continue
            nx, ny = number(x), number(y)
            if nx is None or ny is None:
                failures.append(f"line {number_} token {k}: {x} / {y}\n  {a}\n  {b}")
                continue
            # The same number printed another way, or one moved by the constant.
            tolerance = nx[1] + ny[1]
            if abs(ny[0] - nx[0]) <= tolerance or abs(ny[0] - nx[0] - constant) <= tolerance:
                continue
            failures.append(f"line {number_} token {k}: {x} / {y}\n  {a}\n  {b}")
    failures += check_exact(case, shifted)
    for failure in failures[:40]:
        print(failure)
    if len(failures) > 40:
        print(f"... and {len(failures) - 40} more")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
