#!/usr/bin/env python3
"""The table of the label dialog's sheets as its reader takes it: the
shipped table, the C++ table written from it, and every fault a table can
have, reported with its line.

Usage: dialog_sheets_test.py SOURCE_DIR
"""

import importlib.util
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
_spec = importlib.util.spec_from_file_location(
    "dialog_sheets", os.path.join(SOURCE, "labels/sheets/dialog_sheets.py"))
dialog_sheets = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(dialog_sheets)

HEADER = "part,template,kind,size,width,height,columns,rows,x0,y0,dx,dy\n"
GOOD = "5160,qf060.rtf,Address labels,2.625 x 1.00,2.625,1.0,3,10,0.15625,0.5,2.78125,1.0\n"


class DialogSheets(unittest.TestCase):
    def read(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
            f.write(text)
        try:
            return dialog_sheets.read(f.name)
        finally:
            os.unlink(f.name)

    def test_shipped_table(self):
        sheets = dialog_sheets.read()
        self.assertEqual([s.part for s in sheets],
                         ["5167", "6570", "5160", "5161", "5162", "5197", "5163", "5164"])
        s5162 = sheets[4]
        self.assertEqual(s5162.template, "qf162.rtf")
        self.assertEqual(s5162.description, "Address labels 4.00 x 1.33 in")
        self.assertEqual((s5162.height, s5162.y0), (4 / 3, 5 / 6))

    def test_cpp_table(self):
        text = dialog_sheets.cpp_header(dialog_sheets.read(), "dialog_sheets.csv")
        self.assertIn('{"5162", "qf162.rtf", "Address labels 4.00 x 1.33 in", "4.00 x 1.33", '
                      '4.0, 1.3333333333333333, 2, 7, 0.15625, 0.8333333333333334, 4.1875, '
                      '1.3333333333333333},', text)
        self.assertEqual(text.count("\n    {"), 8)

    def test_comments_and_fractions(self):
        sheets = self.read("# a comment\n" + HEADER + "\n" + GOOD.replace(",1.0,3,", ",4/3,3,"))
        self.assertEqual(len(sheets), 1)
        self.assertEqual(sheets[0].height, 4 / 3)

    def test_faults(self):
        cases = [
            ("no columns", "# only a comment\n", "no column names"),
            ("other columns", HEADER.replace("dx", "pitch") + GOOD, ":1: the columns are"),
            ("no sheets", HEADER, "no sheets"),
            ("short row", HEADER + "5160,qf060.rtf\n", ":2: 2 fields, not 12"),
            ("bad length", HEADER + GOOD.replace("2.78125", "wide"), "\"wide\" is no length"),
            ("zero denominator", HEADER + GOOD.replace("2.78125", "1/0"), "\"1/0\" is no length"),
            ("negative length", HEADER + GOOD.replace("0.15625", "-1"), "\"-1\" is no length"),
            ("bad count", HEADER + GOOD.replace(",3,10,", ",0,10,"), "\"0\" is no count"),
            ("bad file", HEADER + GOOD.replace("qf060.rtf", "../x.rtf"), "no template file name"),
            ("quote in text", HEADER + GOOD.replace("Address", '"Add""ress"'),
             "holds other characters"),
            ("twice", HEADER + GOOD + GOOD, ":3: sheet 5160 is listed twice"),
        ]
        for name, text, message in cases:
            with self.subTest(name):
                with self.assertRaises(dialog_sheets.TableError) as raised:
                    self.read(text)
                self.assertIn(message, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
