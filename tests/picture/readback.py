"""Reads vector bar code files back for the vector matrix test.

  readback.py zxing FILE.pgm...  one line a file: FILE TAB text TAB symbology
                                 identifier (ZXing-C++), or FILE TAB - when
                                 nothing is found
  readback.py xml FILE.svg...    one line a file: FILE TAB ok, or the parser's
                                 error
"""
import sys
import xml.etree.ElementTree as ElementTree


def read_pgm(path):
    """A binary PGM (P5, 8 bits) as a numpy array; comments allowed."""
    import re
    import numpy
    with open(path, "rb") as f:
        data = f.read()
    header = re.match(rb"P5\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    return numpy.frombuffer(data[header.end():], dtype=numpy.uint8,
                            count=width * height).reshape(height, width)


def main():
    command, files = sys.argv[1], sys.argv[2:]
    if command == "zxing":
        import zxingcpp
        for path in files:
            result = zxingcpp.read_barcode(read_pgm(path))
            if result is None or not result.valid:
                print(f"{path}\t-")
            else:
                print(f"{path}\t{result.text}\t{result.symbology_identifier}")
    elif command == "xml":
        for path in files:
            try:
                ElementTree.parse(path)
                print(f"{path}\tok")
            except ElementTree.ParseError as error:
                print(f"{path}\t{error}")
    else:
        sys.exit("unknown command " + command)


main()
