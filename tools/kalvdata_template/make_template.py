#!/usr/bin/python3
"""Writes data/KALVDATA.XLS, the data-entry workbook KALVDATA opens, from
rows.txt beside this script. Run once after changing rows.txt and commit the
workbook: neither the build nor the tests need this script or a spreadsheet
program. Needs Debian's python3-xlwt.

    tools/kalvdata_template/make_template.py [OUTPUT]
"""
import os
import sys

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
COLUMNS = 256  # every column of a sheet of this format


def rows():
    with open(os.path.join(HERE, "rows.txt"), encoding="utf-8") as source:
        for line in source:
            line = line.rstrip("\n")
            if line.startswith("#"):
                continue
            yield line.split("\t")


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "data", "KALVDATA.XLS")
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("KALVDATA")
    # Cells are text, so that a code typed as 0012 stays 0012 in the CSV.
    text = xlwt.easyxf(num_format_str="@")
    label = xlwt.easyxf("font: bold on", num_format_str="@")
    for column in range(1, COLUMNS):
        sheet.col(column).set_style(text)
        sheet.col(column).width = 12 * 256
    sheet.col(0).width = 18 * 256
    for r, cells in enumerate(rows()):
        for c, value in enumerate(cells):
            sheet.write(r, c, value, label if c == 0 else text)
    sheet.set_panes_frozen(True)
    sheet.set_horz_split_pos(0)
    sheet.set_vert_split_pos(1)
    book.save(output)


if __name__ == "__main__":
    main()
