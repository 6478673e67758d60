#!/usr/bin/env python3
"""Writes the shifted copy of a shift case's data, once, when the case is made.

    make_shifted.py CASE_DIR CONSTANT V[,V...]

Reads CASE_DIR/data.dic and data.dat and writes shifted.dic and shifted.dat:
each listed variable (by number) gets CONSTANT added to every value but its
missing-data codes, which move by the same constant so that they still mark
what they marked. The variable's field moves to the end of the record, wide
enough for the larger values, with the same decimals (implied, as digits).
Dictionaries in the wide record layout only; one record per case.
"""
import sys
from decimal import Decimal
from pathlib import Path


def field(record, first, last):
    return record[first - 1:last]


def put(record, first, text):
    record = record.ljust(first - 1 + len(text))
    return record[:first - 1] + text + record[first - 1 + len(text):]


def main():
    case, constant = Path(sys.argv[1]), Decimal(sys.argv[2])
    if constant != constant.to_integral_value():
        sys.exit("the constant must be a whole number")
    shifted = {int(v) for v in sys.argv[3].split(",")}
    dictionary = (case / "data.dic").read_text().splitlines()
    data = (case / "data.dat").read_text().splitlines()
    end = max(len(line) for line in data)
    layout = {}  # variable: (old loc, old width, decimals, new loc, new width)
    out_dictionary = []
    for record in dictionary:
        record = record.ljust(80)
        if record[0] in "TR" and record[5] != " ":
            number = int(field(record, 2, 6))
            if number in shifted:
                loc, width = int(field(record, 42, 46)), int(field(record, 47, 49))
                ndec = int(field(record, 50, 51) or 0)
                new_width = width + len(str(int(constant))) + 1
                for first, last in ((54, 62), (63, 71)):
                    text = field(record, first, last).strip()
                    if text:
                        record = put(record, first, f"{int(text) + int(constant):9d}")
                layout[number] = (loc, width, ndec, end + 1, new_width)
                record = put(record, 42, f"{end + 1:5d}{new_width:3d}")
                end += new_width
        elif record[0] in "TR":
            sys.exit("the old dictionary layout is not handled")
        out_dictionary.append(record.rstrip())
    missing = shifted - layout.keys()
    if missing:
        sys.exit(f"no such variables: {sorted(missing)}")
    # The descriptor's record length, when it gives one.
    descriptor = out_dictionary[0].ljust(80)
    if field(descriptor, 21, 25).strip() not in ("", "0"):
        out_dictionary[0] = put(descriptor, 21, f"{end:5d}").rstrip()
    out_data = []
    for line in data:
        record = line.ljust(end)
        for loc, width, ndec, new_loc, new_width in layout.values():
            text = field(line.ljust(loc + width), loc, loc + width - 1)
            record = put(record, loc, " " * width)
            if not text.strip():
                continue
            value = Decimal(text.strip()) if "." in text else Decimal(int(text)).scaleb(-ndec)
            value += constant  # a missing-data code moves with its code
            digits = int((value.scaleb(ndec)).to_integral_value())
            record = put(record, new_loc, f"{digits:{new_width}d}")
        out_data.append(record.rstrip())
    (case / "shifted.dic").write_text("\n".join(out_dictionary) + "\n")
    (case / "shifted.dat").write_text("\n".join(out_data) + "\n")


if __name__ == "__main__":
    main()
