#!/usr/bin/env python3
"""Writes the label sheet templates: one RTF document per label stock, a
US Letter page holding a table whose cells are the labels, for the user to
paste a bar code into.

Each sheet is one table. A row is one row of labels, exactly as high as a
label (\\trrh with a negative value); a label is a cell as wide as the label,
and the gap between two columns is a narrow empty cell, so that every label
cell starts at the label's own left edge. The page margins put the first
label's top-left corner where the stock has it. The bottom margin leaves a
little room under the table for the paragraph that must follow it, so that
the sheet stays one page.

The sheets, their template file names and geometry are those of the label
dialog's table, labels/sheets/dialog_sheets.csv.

Usage: make_label_templates.py OUTPUT_FOLDER [--proof] [--sheets TABLE]
--proof draws the label outlines and writes the label number into every
label, for checking a sheet's geometry on paper or in a PDF.
"""

import argparse
import os
import sys

# The sheets come from the label module's table of the label dialog's sheets.
# No bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, os.pardir, "labels", "sheets"))
import dialog_sheets  # noqa: E402

TWIPS_PER_INCH = 1440
PAGE_WIDTH = 12240   # 8.5 in
PAGE_HEIGHT = 15840  # 11 in
# Room left under the table for the closing paragraph: 0.2 in.
CLOSING_ROOM = 288
# Text inset left and right inside a label, 0.05 in, made with paragraph
# indents: cell padding would move the table's left edge in some word
# processors. Nothing above or below, so that a pasted bar code is not pushed
# out of its row.
SIDE_INSET = 72


def twips(inches):
    return round(inches * TWIPS_PER_INCH)


def format_size(inches):
    return ("%.3f" % inches).rstrip("0").rstrip(".")


def cell_edges(sheet):
    """The cells of a row from left to right, as (right edge, is a label)."""
    edges = []
    for column in range(sheet.columns):
        left = twips(column * sheet.dx)
        edges.append((left + twips(sheet.width), True))
        if column + 1 < sheet.columns:
            edges.append((twips((column + 1) * sheet.dx), False))
    return edges


def render(sheet, proof=False):
    table_width = cell_edges(sheet)[-1][0]
    row_height = twips(sheet.dy)
    left = twips(sheet.x0)
    right = PAGE_WIDTH - left - table_width
    top = twips(sheet.y0)
    bottom = PAGE_HEIGHT - top - sheet.rows * row_height - CLOSING_ROOM
    if right < 0 or bottom < 0:
        raise ValueError("label sheet %s does not fit on the page" % sheet.part)

    title = "Label sheet %s: %d labels of %s x %s in" % (
        sheet.part, sheet.columns * sheet.rows,
        format_size(sheet.width), format_size(sheet.height))
    out = []
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\n")
    out.append("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n")
    out.append("{\\colortbl;\\red0\\green0\\blue0;}\n")
    out.append("{\\info{\\title %s}}\n" % title)
    margins = "\\margl%d\\margr%d\\margt%d\\margb%d" % (left, right, top, bottom)
    out.append("\\paperw%d\\paperh%d%s\\gutter0\\widowctrl\\viewkind1\\viewscale100\n"
               % (PAGE_WIDTH, PAGE_HEIGHT, margins))
    out.append("\\sectd\\sbknone\\pgwsxn%d\\pghsxn%d%s\\headery0\\footery0\n"
               % (PAGE_WIDTH, PAGE_HEIGHT,
                  margins.replace("\\margl", "\\marglsxn").replace("\\margr", "\\margrsxn")
                  .replace("\\margt", "\\margtsxn").replace("\\margb", "\\margbsxn")))

    row_format = ("\\trowd\\trgaph0\\trleft0\\trrh-%d\\trkeep"
                  "\\trpaddl0\\trpaddr0\\trpaddt0\\trpaddb0"
                  "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3\n" % row_height)
    border = "\\clbrdrt\\brdrs\\brdrw5\\clbrdrl\\brdrs\\brdrw5\\clbrdrb\\brdrs\\brdrw5\\clbrdrr\\brdrs\\brdrw5"
    cells = ""
    for right_edge, is_label in cell_edges(sheet):
        cells += "\\clvertalc%s\\cellx%d\n" % (border if proof and is_label else "", right_edge)
    label_text = sheet.part if proof else ""
    contents = ""
    for _, is_label in cell_edges(sheet):
        if is_label:
            contents += "\\pard\\plain\\intbl\\qc\\li%d\\ri%d\\f0\\fs20 %s\\cell\n" % (
                SIDE_INSET, SIDE_INSET, label_text)
        else:
            contents += "\\pard\\plain\\intbl\\f0\\fs2 \\cell\n"
    for _ in range(sheet.rows):
        out.append(row_format + cells + contents + "\\row\n")
    # The paragraph that closes the table: one point high.
    out.append("\\pard\\plain\\sl-20\\slmult0\\f0\\fs2 \n}\n")
    return "".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description="Write the label sheet templates.")
    parser.add_argument("output", help="folder to write the .rtf files into")
    parser.add_argument("--proof", action="store_true",
                        help="outline the labels and number them, for checking")
    parser.add_argument("--sheets", default=dialog_sheets.DEFAULT_TABLE,
                        help="the table of sheets (the label dialog's by default)")
    args = parser.parse_args(argv)
    sheets = dialog_sheets.read(args.sheets)
    os.makedirs(args.output, exist_ok=True)
    for sheet in sheets:
        path = os.path.join(args.output, sheet.template)
        with open(path, "w", encoding="ascii", newline="\r\n") as f:
            f.write(render(sheet, args.proof))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
