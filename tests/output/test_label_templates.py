#!/usr/bin/env python3
"""Checks the generated label sheet templates against the stocks' geometry:
page, margins, row heights, label and gap cells, and that each is one page
of plain rich text.

Usage: test_label_templates.py TEMPLATE_FOLDER
"""

import os
import re
import sys
import unittest

TEMPLATE_DIR = None

# Label number, file, W x H, columns x rows, x0, y0, dx, dy, in inches.
# 6570 is the centred layout of its stock.
SHEETS = [
    ("5167", "qf167.rtf", 1.75, 0.5, 4, 20, 0.28125, 0.5, 2.0625, 0.5),
    ("6570", "qf570.rtf", 1.75, 1.25, 4, 8, 0.46875, 0.5, 1.9375, 1.25),
    ("5160", "qf060.rtf", 2.625, 1, 3, 10, 0.15625, 0.5, 2.78125, 1),
    ("5161", "qf161.rtf", 4, 1, 2, 10, 0.15625, 0.5, 4.1875, 1),
    ("5162", "qf162.rtf", 4, 1.333333, 2, 7, 0.15625, 0.833333, 4.1875, 1.333333),
    ("5197", "qf197.rtf", 4, 1.5, 2, 6, 0.1875, 1, 4.125, 1.5),
    ("5163", "qf163.rtf", 4, 2, 2, 5, 0.15625, 0.5, 4.1875, 2),
    ("5164", "qf164.rtf", 4, 3.333333, 2, 3, 0.15625, 0.5, 4.1875, 3.333333),
]

PAGE_W, PAGE_H = 12240, 15840


def twips(inches):
    return round(inches * 1440)


def word(text, name):
    """The numeric value of the first control word `name` in text."""
    match = re.search(r"\\%s(-?\d+)(?![a-z])" % name, text)
    return int(match.group(1)) if match else None


class LabelTemplates(unittest.TestCase):
    def check_sheet(self, number, file, w, h, columns, rows, x0, y0, dx, dy):
        with open(os.path.join(TEMPLATE_DIR, file), "rb") as f:
            data = f.read()
        text = data.decode("ascii")  # plain 7-bit rich text
        self.assertTrue(text.startswith("{\\rtf1\\ansi"))
        depth = 0
        for ch in re.sub(r"\\[{}\\]", "", text):
            depth += {"{": 1, "}": -1}.get(ch, 0)
            self.assertGreaterEqual(depth, 0)
        self.assertEqual(depth, 0, "unbalanced braces")
        self.assertIsNone(re.search(r"\\page(?![a-z])", text), "page break")
        self.assertIsNone(re.search(r"\\sect(?![a-z])", text), "section break")

        self.assertEqual(word(text, "paperw"), PAGE_W)
        self.assertEqual(word(text, "paperh"), PAGE_H)
        left, right = word(text, "margl"), word(text, "margr")
        top, bottom = word(text, "margt"), word(text, "margb")
        self.assertEqual(left, twips(x0), "left margin")
        self.assertEqual(top, twips(y0), "top margin")

        row_defs = re.findall(r"\\trowd(.*?)\\row(?![a-z])", text, re.S)
        self.assertEqual(len(row_defs), rows, "rows")
        label_cells = []
        for i in range(columns):
            label_cells.append((twips(i * dx), twips(i * dx + w)))
        for row in row_defs:
            self.assertEqual(word(row, "trrh"), -twips(dy), "exact row height")
            self.assertEqual(word(row, "trleft"), 0)
            self.assertEqual(word(row, "trgaph"), 0)
            for side in "lrtb":
                self.assertEqual(word(row, "trpadd" + side), 0, "cell padding " + side)
            self.assertIsNone(re.search(r"\\clpad", row), "cell padding")
            self.assertIn("\\trkeep", row)
            edges = [int(v) for v in re.findall(r"\\cellx(\d+)", row)]
            # Label cells alternate with gap cells: label, gap, label, ..., label.
            self.assertEqual(len(edges), 2 * columns - 1)
            cells = list(zip([0] + edges[:-1], edges))
            self.assertEqual(cells[0::2], label_cells, "label cells")
            for (gap_left, gap_right), i in zip(cells[1::2], range(columns - 1)):
                self.assertEqual((gap_left, gap_right), (twips(i * dx + w), twips((i + 1) * dx)))
            self.assertEqual(len(re.findall(r"\\cell(?![a-z])", row)), 2 * columns - 1)
            self.assertEqual(row.count("\\intbl"), 2 * columns - 1)

        # The table spans the sheet's width from the left margin, and it and
        # the closing paragraph fit between the top and bottom margins.
        self.assertEqual(left + label_cells[-1][1] + right, PAGE_W)
        self.assertEqual(right, PAGE_W - twips(x0 + (columns - 1) * dx + w))
        self.assertGreaterEqual(bottom, 0)
        room = PAGE_H - top - bottom - rows * twips(dy)
        self.assertGreaterEqual(room, 100, "no room for the closing paragraph")
        self.assertGreaterEqual(PAGE_H - top - rows * twips(dy), twips(0.25))
        # The closing paragraph after the table is tiny.
        tail = text[text.rindex("\\row") + 4:]
        self.assertIsNotNone(re.search(r"\\sl-20\\slmult0", tail))
        self.assertIsNone(re.search(r"\\par(?![a-z])", tail), "closing paragraph mark")

    def test_sheets(self):
        for sheet in SHEETS:
            with self.subTest(label=sheet[0]):
                self.check_sheet(*sheet)

    def test_no_other_templates(self):
        expected = {sheet[1] for sheet in SHEETS}
        found = {f for f in os.listdir(TEMPLATE_DIR) if f.endswith(".rtf")}
        self.assertEqual(found, expected)


if __name__ == "__main__":
    TEMPLATE_DIR = sys.argv.pop(1)
    unittest.main()
