#!/usr/bin/env python3
"""The label dialog's sheets, read from their table (dialog_sheets.csv beside
this file). The table is the one place that lists them: the label template
generator (data/labels/make_label_templates.py) imports read() from here, and
the build turns the table into the C++ table of the label module, which the
label dialog and tavimo-labels read.

Usage:
  dialog_sheets.py header TABLE OUTPUT   writes the C++ table to OUTPUT
  dialog_sheets.py templates TABLE       prints the template file names,
                                         separated by ";" (a CMake list)
"""

import csv
import os
import re
import sys

DEFAULT_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dialog_sheets.csv")

COLUMNS = ["part", "template", "kind", "size", "width", "height", "columns", "rows",
           "x0", "y0", "dx", "dy"]
LENGTHS = ["width", "height", "x0", "y0", "dx", "dy"]
COUNTS = ["columns", "rows"]
# What the texts may hold: they go into C++ string literals and file names.
TEXT = re.compile(r"[A-Za-z0-9 .,/()-]+\Z")
FILE_NAME = re.compile(r"[a-z0-9_-]+\.rtf\Z")


class Sheet:
    """One sheet: part number, template file, kind and size as the dialog
    shows it, and its geometry in inches."""

    def __init__(self, part, template, kind, size, width, height, columns, rows,
                 x0, y0, dx, dy):
        self.part = part            # the label number, "5160"
        self.template = template    # the template document, "qf060.rtf"
        self.kind = kind            # "Address labels"
        self.size = size            # the size as the dialog shows it, "2.625 x 1.00"
        self.width = width          # label width, inches
        self.height = height        # label height, inches
        self.columns = columns
        self.rows = rows
        self.x0 = x0                # left edge of the first column
        self.y0 = y0                # top edge of the first row
        self.dx = dx                # pitch from one column to the next
        self.dy = dy                # pitch from one row to the next

    @property
    def description(self):
        """The description tavimo-labels lists: "Address labels 2.625 x 1.00 in"."""
        return "%s %s in" % (self.kind, self.size)


class TableError(ValueError):
    pass


def _length(text, where):
    """A length in inches: a decimal number or a fraction such as 4/3."""
    numerator, slash, denominator = text.partition("/")
    try:
        value = float(numerator) / float(denominator) if slash else float(text)
    except (ValueError, ZeroDivisionError):
        raise TableError("%s: \"%s\" is no length" % (where, text)) from None
    if not value >= 0:
        raise TableError("%s: \"%s\" is no length" % (where, text))
    return value


def _count(text, where):
    if not text.isdigit() or int(text) < 1:
        raise TableError("%s: \"%s\" is no count of labels" % (where, text))
    return int(text)


def read(path=DEFAULT_TABLE):
    """The sheets of the table at path, in its order. Lines starting with #
    are comments; the first other line names the columns."""
    with open(path, encoding="utf-8", newline="") as f:
        lines = [(number, line) for number, line in enumerate(f, 1)
                 if line.strip() and not line.startswith("#")]
    if not lines:
        raise TableError("%s: no column names" % path)
    rows = list(csv.reader(line for _, line in lines))
    if rows[0] != COLUMNS:
        raise TableError("%s:%d: the columns are %s" % (path, lines[0][0], ",".join(COLUMNS)))
    sheets = []
    for (number, _), row in zip(lines[1:], rows[1:]):
        where = "%s:%d" % (path, number)
        if len(row) != len(COLUMNS):
            raise TableError("%s: %d fields, not %d" % (where, len(row), len(COLUMNS)))
        fields = dict(zip(COLUMNS, row))
        for name in ("part", "kind", "size"):
            if not TEXT.match(fields[name]):
                raise TableError("%s: %s \"%s\" holds other characters than letters, digits "
                                 "and punctuation" % (where, name, fields[name]))
        if not FILE_NAME.match(fields["template"]):
            raise TableError("%s: \"%s\" is no template file name" % (where, fields["template"]))
        for name in LENGTHS:
            fields[name] = _length(fields[name], where)
        for name in COUNTS:
            fields[name] = _count(fields[name], where)
        sheet = Sheet(**fields)
        for other in sheets:
            if other.part == sheet.part or other.template == sheet.template:
                raise TableError("%s: sheet %s is listed twice" % (where, sheet.part))
        sheets.append(sheet)
    if not sheets:
        raise TableError("%s: no sheets" % path)
    return sheets


def cpp_header(sheets, table_name):
    """The C++ table: an array of tavimo::labels::DialogSheet named kDialogSheetTable.
    Lengths are written in the shortest form that reads back as the same double."""
    out = ["// Written by labels/sheets/dialog_sheets.py from %s: edit the table," % table_name,
           "// not this file.",
           "#pragma once",
           "",
           "#include <tavimo/labels/sheets.h>",
           "",
           "namespace tavimo::labels {",
           "",
           "inline constexpr DialogSheet kDialogSheetTable[] = {"]
    for s in sheets:
        texts = ", ".join('"%s"' % t for t in (s.part, s.template, s.description, s.size))
        lengths = [repr(getattr(s, name)) for name in LENGTHS]
        out.append("    {%s, %s, %s, %d, %d, %s, %s, %s, %s}," % (
            texts, lengths[0], lengths[1], s.columns, s.rows, *lengths[2:]))
    out += ["};", "", "} // namespace tavimo::labels", ""]
    return "\n".join(out)


def main(argv):
    if len(argv) == 3 and argv[0] == "header":
        text = cpp_header(read(argv[1]), os.path.basename(argv[1]))
        # Left alone when unchanged, so that nothing recompiles for nothing.
        try:
            with open(argv[2], encoding="ascii") as f:
                if f.read() == text:
                    return 0
        except OSError:
            pass
        with open(argv[2], "w", encoding="ascii") as f:
            f.write(text)
        return 0
    if len(argv) == 2 and argv[0] == "templates":
        print(";".join(sheet.template for sheet in read(argv[1])))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (OSError, TableError) as e:
        sys.stderr.write("dialog_sheets.py: %s\n" % e)
        sys.exit(1)
