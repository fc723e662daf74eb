"""The Python module tavimo128 from the build tree: every function against
tavimo-encode's results, the errors and their statuses, data that is not
text, the length limit, the batch call against single calls, and many
threads at once.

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

    def test_warnings_equal_tavimo_encode(self):
        # The GS1 pairing rules: a warning each, the encoding made all the same;
        # the tuple itself keeps its six fields.
        cases = [("(10)ABC", "GS1", 1), ("(10)AB(21)1", "GS1", 2),
                 ("(01)09501101530003(10)ABC", "GS1", 0), ("Bar Code", "B", 0),
                 ("1234567890123", "SCC14", 0)]
        for data, mode, count in cases:
            with self.subTest(data=data, mode=mode):
                want = encoder(data, mode, [])
                e = tavimo128.encode(data, mode)
                self.assertEqual(e.warnings, want.get("warnings") or [])
                self.assertEqual(len(e.warnings), count)
                self.assertEqual(len(e), 6)
                self.assertEqual(e.font_string, want["fontString"])
        self.assertIn("needs (01)", tavimo128.encode("(10)ABC", "GS1").warnings[0])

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

    def test_statuses_per_kind(self):
        cases = [("", "B", tavimo128.STATUS_NO_DATA),
                 ("Bar€", "B", tavimo128.STATUS_ILLEGAL_CHARACTER),
                 ("12a4", "C", tavimo128.STATUS_DIGITS_ONLY),
                 ("123", "C", tavimo128.STATUS_ODD_DIGITS),
                 ("123456789012", "SCC14", tavimo128.STATUS_LENGTH),
                 ("(01)09501101530004", "GS1", tavimo128.STATUS_WRONG_CHECK_DIGIT),
                 ("(23)123", "GS1", tavimo128.STATUS_UNKNOWN_AI),
                 ("0109501101530003", "GS1", tavimo128.STATUS_GS1),
                 ("x" * 200000, "B", tavimo128.STATUS_TOO_LONG),
                 ("x\udc80", "B", tavimo128.STATUS_INVALID_UTF8)]
        for data, mode, status in cases:
            with self.subTest(data=data[:20], mode=mode):
                with self.assertRaises(tavimo128.Error) as caught:
                    tavimo128.encode(data, mode)
                self.assertEqual(caught.exception.status, status, caught.exception.message)

    def test_control_characters_in_messages_and_texts(self):
        # Messages show control characters as tavimo-encode does; the text
        # under the bars keeps a NUL of the data.
        for data, shown in [("Bar\x1b", "U+001B"), ("a\0b", "U+0000"), ("\x85", "U+0085")]:
            with self.assertRaises(tavimo128.Error) as caught:
                tavimo128.encode(data, "B")
            self.assertIn('"%s"' % shown, caught.exception.message)
            self.assertTrue(caught.exception.message.isprintable(), caught.exception.message)
        self.assertEqual(tavimo128.human_readable("a\0b", "SHORTEST"), "a\0b")
        self.assertEqual(tavimo128.encode("a\0b", "SHORTEST").font_string,
                         encoder("a{Null}b", "SHORTEST", ["--escapes"])["fontString"])

    def test_data_that_is_not_text(self):
        cases = [(tavimo128.encode, (b"abc",)), (tavimo128.encode, (None,)),
                 (tavimo128.encode, (12345678901234567,)), (tavimo128.font_string, (bytearray(b"a"),)),
                 (tavimo128.human_readable, (1.5,)), (tavimo128.encode, ("a", 3)),
                 (tavimo128.encode, ("a", "B", b"ucc-ean")), (tavimo128.encode, ("a", "B", [1])),
                 (tavimo128.encode_many, (["a", b"b"],)), (tavimo128.encode_many, (["a", None],)),
                 (tavimo128.encode_many, ("abc",)), (tavimo128.encode_many, (b"abc",)),
                 (tavimo128.special_character, (b"FNC1",))]
        for function, args in cases:
            with self.subTest(function=function.__name__, args=args):
                with self.assertRaises(TypeError):
                    function(*args)
        # Options that are neither text nor a list say what they must be.
        for options in (1, 2.5, object()):
            with self.subTest(options=options):
                with self.assertRaises(TypeError) as caught:
                    tavimo128.encode("AB", "B", options)
                self.assertIn("options must be a str or a list of str, not %s"
                              % type(options).__name__, str(caught.exception))

    def test_length_limit(self):
        # The longest subset B data that encodes, found by bisection: it has
        # the right checksum, and one character more is too long.
        def checksum_char(n):  # n times "x" (value 88) after start B (104)
            value = (104 + 88 * n * (n + 1) // 2) % 103
            return chr(228 if value == 0 else value + 32 if value <= 90 else value + 103)

        good, bad = 1, 1 << 17
        with self.assertRaises(tavimo128.Error) as caught:
            tavimo128.encode("x" * bad)
        self.assertEqual(caught.exception.status, tavimo128.STATUS_TOO_LONG)
        while bad - good > 1:
            mid = (good + bad) // 2
            try:
                tavimo128.encode("x" * mid)
                good = mid
            except tavimo128.Error:
                bad = mid
        self.assertGreaterEqual(good, 1000)
        e = tavimo128.encode("x" * good)
        self.assertEqual((e.font_string[-2], len(e.font_string)), (checksum_char(good), good + 3))
        for n in (good + 1, good + 1000):
            with self.assertRaises(tavimo128.Error) as caught:
                tavimo128.encode("x" * n)
            self.assertEqual(caught.exception.status, tavimo128.STATUS_TOO_LONG)
        batch = tavimo128.encode_many(["x" * good, "x" * (good + 1)], fields=True)
        self.assertEqual(batch[0].font_string, e.font_string)
        self.assertEqual(batch[1].error.status, tavimo128.STATUS_TOO_LONG)

    def test_batch_equals_single_calls(self):
        items = ["Bar Code", "123", "", "Bar\x1b", "12345678", "x\udc80", "Größe", "a\0b",
                 "{FNC1}12", "{Bogus}", "1234567890123", "(01)09501101530003(10)AB1", "Z"]
        for mode in tavimo128.modes():
            for options in ("", "escapes"):
                singles = []
                for item in items:
                    try:
                        singles.append(tavimo128.encode(item, mode, options))
                    except tavimo128.Error as e:
                        singles.append(e)
                with self.subTest(mode=mode, options=options):
                    plain = tavimo128.encode_many(items, mode, options)
                    full = tavimo128.encode_many(iter(items), mode, options, fields=True)
                    self.assertEqual(len(plain), len(items))
                    for item, single, p, f in zip(items, singles, plain, full):
                        if isinstance(single, tavimo128.Error):
                            self.assertIsInstance(p, tavimo128.Error)
                            self.assertEqual((p.message, p.status), (single.message, single.status))
                            self.assertEqual((f.error.message, f.error.status),
                                             (single.message, single.status))
                            self.assertEqual(f.font_string, "")
                        else:
                            self.assertEqual(p, single.font_string, item)
                            self.assertEqual(tuple(f[:-1]), tuple(single), item)
                            self.assertIsNone(f.error)
        self.assertEqual(tavimo128.encode_many([]), [])
        with self.assertRaises(tavimo128.Error):
            tavimo128.encode_many(["a"], "Q")

    def test_batch_larger_than_its_first_buffer(self):
        # Long messages fill the first text buffer: the batch goes on.
        items = ["x%d" % i if i % 3 else "%06d" % i for i in range(3000)]
        got = tavimo128.encode_many(items, "C")
        for item, result in zip(items, got):
            if item.startswith("x"):
                self.assertEqual(result.status, tavimo128.STATUS_DIGITS_ONLY)
            else:
                self.assertEqual(result, tavimo128.font_string(item, "C"))
        many = ["Order %014d" % i for i in range(20000)]
        self.assertEqual(tavimo128.encode_many(many)[::997],
                         [tavimo128.font_string(x) for x in many[::997]])

    def test_texts_name_every_mode_and_option(self):
        for text in (tavimo128.__doc__, tavimo128.encode.__doc__, tavimo128.encode_many.__doc__):
            for name in tavimo128.modes() + tavimo128.options():
                self.assertIn(name, text)
        self.assertEqual(tavimo128.options(), ("ucc-ean", "no-quotes", "human-readable", "escapes",
                                               "complete-check-digit", "gs1-unchecked"))

    def test_long_data_grows_the_buffers(self):
        data = "12" * 2000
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
        # The whole name counts: a NUL does not end it early.
        for name, shown in [("Tab\0x", "TabU+0000x"), ("Nope", "Nope"), ("", "")]:
            with self.subTest(name=name):
                with self.assertRaises(tavimo128.Error) as caught:
                    tavimo128.special_character(name, "A")
                self.assertEqual(caught.exception.status, tavimo128.STATUS_ARGUMENT)
                self.assertIn('"%s"' % shown, caught.exception.message)
        self.assertEqual(tavimo128.version(), os.environ["TAVIMO_VERSION"])
        self.assertEqual(tavimo128.__version__, os.environ["TAVIMO_VERSION"])

    def test_threads(self):
        wrong = []

        def work(offset):
            for i in range(300):
                data = "%08d" % ((i + offset) * 7919)
                e = tavimo128.encode(data, "C")
                if e.human_readable != data or not e.font_string.startswith("}"):
                    wrong.append(data)

        def work_many(offset):
            # encode_many lets go of the GIL while it encodes: threads overlap.
            items = ["%08d" % ((i + offset) * 7919) for i in range(5000)]
            for _ in range(3):
                if tavimo128.encode_many(items, "C") != [tavimo128.font_string(x, "C")
                                                         for x in items[:1]] + \
                        tavimo128.encode_many(items[1:], "C"):
                    wrong.append(offset)

        threads = [threading.Thread(target=work, args=(k * 1000,)) for k in range(6)]
        threads += [threading.Thread(target=work_many, args=(k * 7000,)) for k in range(3)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(wrong, [])


if __name__ == "__main__":
    unittest.main()
