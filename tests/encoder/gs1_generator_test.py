"""The generator of the GS1 table: the rows it writes for dictionary lines,
and the dictionary lines it refuses, naming the line.

    gs1_generator_test.py MAKE_GS1_TABLE ISO_CODES_JSON_FOLDER
"""
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1)
ISO = sys.argv.pop(1)


# GS1's code lists beside the generator.
LISTS = os.path.dirname(os.path.abspath(GENERATOR))


def generate(lines, packagetype=None):
    """(exit status, stderr, table text) for a dictionary of lines, with the
    package type list of the project or of the given lines."""
    with tempfile.TemporaryDirectory() as folder:
        dictionary = os.path.join(folder, "dictionary.txt")
        with open(dictionary, "w", encoding="utf-8") as f:
            f.write("# A comment\n\n" + "\n".join(lines) + "\n")
        packages = os.path.join(LISTS, "packagetype.txt")
        if packagetype is not None:
            packages = os.path.join(folder, "packagetype.txt")
            with open(packages, "w", encoding="utf-8") as f:
                f.write("\n".join(packagetype) + "\n")
        table = os.path.join(folder, "gs1table.inc")
        codes = os.path.join(folder, "gs1codes.inc")
        run = subprocess.run([sys.executable, GENERATOR, dictionary,
                              os.path.join(ISO, "iso_3166-1.json"),
                              os.path.join(ISO, "iso_4217.json"), packages,
                              os.path.join(LISTS, "mediatype.txt"), table, codes],
                             capture_output=True, text=True, timeout=60)
        text = ""
        if run.returncode == 0:
            with open(table, encoding="utf-8") as f:
                text = f.read()
            with open(codes, encoding="utf-8") as f:
                text += f.read()
        return run.returncode, run.stderr, text


class Generator(unittest.TestCase):
    def test_rows(self):
        status, err, text = generate([
            '01         *?  N14,csum,gcppos2                  ex=255,37 dlpkey=22,10,21|235  # GTIN',
            '423        ?  N3,iso3166 [N3],iso3166  req=01,02 req=03 ex=426  # COUNTRY',
            '8110        ?  X..70,couponcode'])
        self.assertEqual(status, 0, err)
        self.assertIn('{"01", "GTIN", "N14,csum,gcppos2", false, "", "255,37", 1, '
                      '{Gs1Component{Gs1Charset::N, 14, 14, false, {Gs1Linter::Csum, '
                      'Gs1Linter::Gcppos2, Gs1Linter::None, Gs1Linter::None}}', text)
        self.assertIn('{"423", "COUNTRY", "N3,iso3166 [N3],iso3166", true, "01,02 03", "426", 2, '
                      '{Gs1Component{Gs1Charset::N, 3, 3, false, {Gs1Linter::Iso3166, ', text)
        self.assertIn('Gs1Component{Gs1Charset::N, 3, 3, true, {Gs1Linter::Iso3166, ', text)
        self.assertIn('{"8110", "", "X..70,couponcode", true, "", "", 1, ', text)
        # The code lists: Germany, its letters, the euro.
        self.assertIn("    276,\n", text)
        self.assertIn('    "DE",\n', text)
        self.assertIn("    978,\n", text)
        # GS1's lists: boxes (BX) among the package types, media types 01 and 99.
        self.assertIn('kGs1PackageTypes[][4] = {\n    "1A",\n', text)
        self.assertIn('    "BX",\n', text)
        self.assertIn("kGs1MediaTypes[] = {\n    1,\n", text)
        self.assertIn("    99,\n};", text)

    def test_bad_code_list(self):
        status, err, _ = generate(["00  *  N18  # SSCC"], packagetype=["BX", "box"])
        self.assertNotEqual(status, 0)
        self.assertIn('packagetype.txt:2: "box" is no code of this list', err)

    def test_refusals(self):
        cases = [
            ("01  *  N14,CSUM  # GTIN", 'unreadable component "N14,CSUM"'),
            ("01  *  N..14 N1  # GTIN", "AI 01: a variable component before the last"),
            ("01  *  [N6] N1  # GTIN", "AI 01: a mandatory component after an optional one"),
            ("0A  *  N6  # GTIN", 'bad AI "0A"'),
            ("3105-3100  *  N6  # WEIGHT", 'bad AI "3105-3100"'),
            ("01  *  N0  # GTIN", 'bad length in "N0"'),
        ]
        for line, message in cases:
            with self.subTest(line=line):
                status, err, _ = generate(["00  *  N18  # SSCC", line])
                self.assertNotEqual(status, 0)
                self.assertIn("dictionary.txt:4: " + message, err)


if __name__ == "__main__":
    unittest.main()
