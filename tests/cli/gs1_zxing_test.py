"""GS1-128 pictures of tavimo-encode read back by ZXing-C++ (Debian's
python3-zxing-cpp): each must be reported as GS1-128 (symbology identifier
]C1) with the element string as a scanner transmits it, GS after every
element of no predefined length but the last.

    gs1_zxing_test.py TAVIMO_ENCODE
"""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy
import zxingcpp
from PIL import Image

ENCODE = sys.argv.pop(1)
GS = "\x1d"

# tavimo-encode options and data, and what the scanner reads.
CASES = [
    ([], "(01)09501101530003(17)250101(10)ABC123(21)X",
     "0109501101530003172501011" + "0ABC123" + GS + "21X"),
    ([], "(00)006141411234567890(423)276040(8008)25010112",
     "00006141411234567890423276040" + GS + "800825010112"),
    ([], "(8013)1987654Ad4X4bL5ttr2310c2K", "80131987654Ad4X4bL5ttr2310c2K"),
    ([], "(8006)095011015300030202(10)A", "8006095011015300030202" + GS + "10A"),
    (["--complete-check-digit"], "(00)00614141123456789", "00006141411234567890"),
    (["--gs1-unchecked"], "(7777)AB(10)1", "7777AB" + GS + "101"),
    (["--human-readable"], "(01)09501101530003(3103)000123", "01095011015300033103000123"),
]


class ZxingReadsGs1(unittest.TestCase):
    def test_pictures_read_as_gs1_128(self):
        with tempfile.TemporaryDirectory() as folder:
            for number, (options, data, expected) in enumerate(CASES):
                with self.subTest(data=data):
                    path = os.path.join(folder, "gs1-%d.png" % number)
                    run = subprocess.run(
                        [ENCODE, "--mode", "GS1", *options, "--export", path, "--", data],
                        capture_output=True, text=True, timeout=60)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    image = numpy.array(Image.open(path).convert("L"))
                    result = zxingcpp.read_barcode(image, formats=zxingcpp.BarcodeFormat.Code128)
                    self.assertIsNotNone(result, "nothing read")
                    self.assertEqual(result.symbology_identifier, "]C1")
                    self.assertEqual(result.text, expected)


if __name__ == "__main__":
    unittest.main()
