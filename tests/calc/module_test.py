"""The Python module tavimo128 from the build tree: every function against
tavimo-encode's results, the errors, and many threads at once.

    module_test.py TAVIMO_ENCODE      (with PYTHONPATH at the build's python/)
"""
import json
import os
import subprocess
import sys
import threading
import unittest

import tavimo128

ENCODE = sys.argv.pop(1)

# data, mode, options, tavimo-encode options
ITEMS = [
    ("Bar Code", "B", "", []),
    ("Bar Code", "a", "", []),
    ("12", "B", "ucc-ean", ["--ucc-ean"]),
    ("A\"{|}~", "B", "no-quotes", ["--no-quotes"]),
    ("12345678", "auto", "", []),
    ("1234567890123", "SCC14", "no-quotes", ["--no-quotes"]),
    ("01234567890123456", "SSCC18", "", []),
    ("{FNC1}0112345678901231", "C", "escapes", ["--escapes"]),
    ("123", "C", "", []),
    ("12345678901234", "SCC14", "", []),
    ("", "B", "", []),
    ("{Tab}", "B", "escapes", ["--escapes"]),
    # GS1: a valid GTIN-13 is never completed; AIs newer than the table unchecked.
    ("(01)9501101530003", "GS1", "complete-check-digit", ["--complete-check-digit"]),
    ("(01)950110153000", "GS1", "complete-check-digit", ["--complete-check-digit"]),
    ("(7777)AB(10)1", "gs1", "gs1-unchecked", ["--gs1-unchecked"]),
    ("(7777)AB(10)1", "gs1", "", []),
]


def encoder(data, mode, extra):
    out = subprocess.run([ENCODE, "--json", "--mode", mode, *extra, "--", data],
                         capture_output=True, text=True, timeout=30).stdout
    return json.loads(out)


class Module(unittest.TestCase):
    def test_items_equal_tavimo_encode(self):
        for data, mode, options, extra in ITEMS:
            with self.subTest(data=data, mode=mode):
                want = encoder(data, mode.upper(), extra)
                if want["error"]:
                    with self.assertRaises(tavimo128.Error) as caught:
                        tavimo128.encode(data, mode, options)
                    # tavimo-encode adds "{Tab}: ..." after its own prefix.
                    self.assertIn(want["error"].split(": ", 1)[-1], caught.exception.message)
                    continue
                e = tavimo128.encode(data, mode, options)
                self.assertEqual(e.font_string, want["fontString"])
                self.assertEqual(e.sum, want["sum"])
                self.assertEqual(e.checksum_value, want["checksumValue"])
                self.assertEqual(e.checksum_char, want["checksumChar"])
                self.assertEqual(e.mod10_digit, want["mod10Digit"] or "")
                self.assertEqual(e.human_readable, want["humanReadable"] or data)
                self.assertEqual(tavimo128.font_string(data, mode, options), e.font_string)
                self.assertEqual(tavimo128.human_readable(data, mode, options),
                                 e.human_readable)

    def test_faces(self):
        cases = [("B", "", None, "StrivaneAB d"), ("B", "human-readable", None, "StrivaneABhr d"),
                 ("C", "human-readable height=a", None, "StrivaneChr a"),
                 ("SCC14", "human-readable", "F", "StrivaneC f"),
                 ("auto", ["height=E"], None, "StrivaneC e")]
        for mode, options, height, name in cases:
            self.assertEqual(tavimo128.face_name(mode, options, height), name)

    def test_errors(self):
        cases = [(("x", "Q", ""), 'Error, unknown mode "Q" (use A, B, C, SCC14, SSCC18, AUTO, SHORTEST, GS1)'),
                 (("x", "B", "bold"), 'Error, unknown option "bold"'),
                 (("x", "B", "height=G"), 'Error, unknown height "G"'),
                 (("x\udc80", "B", ""), "Error, the data is not valid UTF-8")]
        for args, message in cases:
            with self.assertRaises(tavimo128.Error) as caught:
                tavimo128.encode(*args)
            self.assertTrue(caught.exception.message.startswith(message),
                            caught.exception.message)

    def test_long_data_grows_the_buffers(self):
        data = "12" * 5000
        self.assertEqual(tavimo128.font_string(data, "C"),
                         encoder(data, "C", [])["fontString"])

    def test_lists(self):
        self.assertEqual(tavimo128.modes(), ("A", "B", "C", "SCC14", "SSCC18", "AUTO", "SHORTEST", "GS1"))
        names = tavimo128.special_names()
        self.assertEqual((len(names), names[0], names[-1]), (34, "FNC1", "Ctrl-Z"))
        self.assertEqual(tavimo128.special_character("FNC1", "C"), "\u00ce")
        self.assertEqual(tavimo128.special_character("Carriage Return", "A"), "m")
        with self.assertRaises(tavimo128.Error) as caught:
            tavimo128.special_character("CodeB", "B")
        self.assertEqual(caught.exception.message, "Error, not a legal character in subset B")
        self.assertEqual(tavimo128.version(), os.environ["TAVIMO_VERSION"])

    def test_threads(self):
        wrong = []

        def work(offset):
            for i in range(300):
                data = "%08d" % ((i + offset) * 7919)
                e = tavimo128.encode(data, "C")
                if e.human_readable != data or not e.font_string.startswith("}"):
                    wrong.append(data)

        threads = [threading.Thread(target=work, args=(k * 1000,)) for k in range(6)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(wrong, [])


if __name__ == "__main__":
    unittest.main()
