#!/usr/bin/python3
"""Writes the 24 Strivane Code 128 bar code faces as TrueType files.

Every glyph draws the Code 128 bar pattern of one symbol value; which value a
character stands for is given by the character map of its family (AB or C).
The "hr" faces also draw the human-readable text of data glyphs under the
bars, with letter outlines taken from DejaVu Sans. The glyph that stands
directly before the stop character is the checksum character, which is not
part of the human-readable text: a contextual substitution ('calt') gives it an
unlettered form with the same bars.

Usage: generate_faces.py --output-dir DIR --version X.Y [--dejavu DejaVuSans.ttf]
       generate_faces.py --list      (prints the file names, one a line)
"""

import argparse
import os
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

# The program's version, which the faces carry: given by the build (--version).
VERSION = None
VENDOR = "Quenlar Fonts"
VENDOR_ID = "QNLR"
COPYRIGHT = "Copyright 2026 Quenlar Fonts."
LICENSE = "Copyright 2026 Quenlar Fonts. Free to use and redistribute with Tavimo."

DEJAVU_NOTICE = (
    "The letters under the bars are drawn from outlines of DejaVu Sans: "
    "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. Bitstream Vera is a "
    "trademark of Bitstream, Inc. DejaVu changes are in public domain."
)
BITSTREAM_LICENSE = """\
Permission is hereby granted, free of charge, to any person obtaining a copy of the fonts \
accompanying this license ("Fonts") and associated documentation files (the "Font \
Software"), to reproduce and distribute the Font Software, including without limitation \
the rights to use, copy, merge, publish, distribute, and/or sell copies of the Font \
Software, and to permit persons to whom the Font Software is furnished to do so, subject \
to the following conditions:

The above copyright and trademark notices and this permission notice shall be included in \
all copies of one or more of the Font Software typefaces.

The Font Software may be modified, altered, or added to, and in particular the designs of \
glyphs or characters in the Fonts may be modified and additional glyphs or characters may \
be added to the Fonts, only if the fonts are renamed to names not containing either the \
words "Bitstream" or the word "Vera".

This License becomes null and void to the extent applicable to Fonts or Font Software that \
has been modified and is distributed under the "Bitstream Vera" names.

The Font Software may be sold as part of a larger software package but no copy of one or \
more of the Font Software typefaces may be sold by itself.

THE FONT SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, \
INCLUDING BUT NOT LIMITED TO ANY WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR \
PURPOSE AND NONINFRINGEMENT OF COPYRIGHT, PATENT, TRADEMARK, OR OTHER RIGHT. IN NO EVENT \
SHALL BITSTREAM OR THE GNOME FOUNDATION BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER \
LIABILITY, INCLUDING ANY GENERAL, SPECIAL, INDIRECT, INCIDENTAL, OR CONSEQUENTIAL DAMAGES, \
WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF THE USE OR \
INABILITY TO USE THE FONT SOFTWARE OR FROM OTHER DEALINGS IN THE FONT SOFTWARE.

Except as contained in this notice, the names of Gnome, the Gnome Foundation, and \
Bitstream Inc., shall not be used in advertising or otherwise to promote the sale, use or \
other dealings in this Font Software without prior written authorization from the Gnome \
Foundation or Bitstream Inc., respectively. For further information, contact: fonts at \
gnome dot org."""

# Geometry, from the table that the picture renderer reads too.
GEOMETRY_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "geometry.txt")


def read_geometry(path):
    """The "name value..." lines of the geometry table; repeated names add values."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words:
                table.setdefault(words[0], []).extend(words[1:])
    return table


_GEOMETRY = read_geometry(GEOMETRY_FILE)
UNITS_PER_EM = int(_GEOMETRY["units_per_em"][0])
MODULE = int(_GEOMETRY["module_units"][0])
SYMBOL_MODULES = int(_GEOMETRY["symbol_modules"][0])
STOP_MODULES = int(_GEOMETRY["stop_modules"][0])
QUIET_MODULES = int(_GEOMETRY["quiet_modules"][0])
HEIGHTS = dict(zip("abcdef", map(int, _GEOMETRY["height_modules"])))
HR_GAP = int(_GEOMETRY["hr_gap_modules"][0])
HR_DESCENT = int(_GEOMETRY["hr_descent_modules"][0])
BARS_DESCENT = int(_GEOMETRY["bars_descent_modules"][0])
AB_CAP_MODULES = int(_GEOMETRY["ab_cap_modules"][0])
C_TEXT_WIDTH_MODULES = int(_GEOMETRY["c_text_width_modules"][0])
PATTERNS = _GEOMETRY["patterns"]
STOP_PATTERN = _GEOMETRY["stop_pattern"][0]
START_A, START_B, START_C, STOP = 103, 104, 105, 106

FAMILIES = ("AB", "ABhr", "C", "Chr")

# Name suffix of the unlettered form of a lettered glyph.
UNLETTERED = ".bars"


def check_patterns():
    assert len(PATTERNS) == 106, len(PATTERNS)
    assert len(set(PATTERNS)) == 106
    for p in PATTERNS:
        assert len(p) == 6 and sum(map(int, p)) == SYMBOL_MODULES, p
    assert sum(map(int, STOP_PATTERN)) == STOP_MODULES


def char_map(group):
    """Character code -> symbol value (106 for the stop) of the family."""
    chars = {}
    if group == "AB":
        chars[228] = 0
        for v in range(1, 91):
            chars[v + 32] = v
        for v in range(91, 103):
            chars[v + 103] = v
        chars[226] = 2
    else:
        for v in range(0, 90):
            chars[v + 33] = v
        for v in range(90, 103):
            chars[v + 104] = v
        chars[226] = 1
    chars[123] = START_A
    chars[124] = START_B
    chars[125] = START_C
    chars[126] = STOP
    return chars


def hr_text(group, value):
    """The human-readable text under a glyph: data values only."""
    if value > 102:
        return ""
    if group == "AB":
        # Subset B reading; 95 (DEL) and the function values have no text.
        return chr(value + 32).strip() if value <= 94 else ""
    return "%02d" % value if value <= 99 else ""


class Letters:
    """Letter outlines from DejaVu Sans."""

    def __init__(self, path):
        self.font = TTFont(path)
        self.cmap = self.font.getBestCmap()
        self.glyphs = self.font.getGlyphSet()
        self.hmtx = self.font["hmtx"]
        self.scale_units = UNITS_PER_EM / self.font["head"].unitsPerEm

    def advance(self, ch):
        return self.hmtx[self.cmap[ord(ch)]][0] * self.scale_units

    def y_max(self, ch):
        return self.font["glyf"][self.cmap[ord(ch)]].yMax * self.scale_units

    def draw(self, pen, ch, x, y, scale):
        rec = DecomposingRecordingPen(self.glyphs)
        self.glyphs[self.cmap[ord(ch)]].draw(rec)
        s = scale * self.scale_units
        rec.replay(TransformPen(pen, (s, 0, 0, s, x, y)))


def bar_spans(pattern, x):
    for i, w in enumerate(pattern):
        w = int(w) * MODULE
        if i % 2 == 0:
            yield (x, x + w)
        x += w


def rect(pen, x0, x1, y0, y1):
    # Clockwise, as TrueType wants outer contours.
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def build_face(group, hr, height, letters):
    family = "Strivane%s%s %s" % (group, "hr" if hr else "", height)
    ps_name = "Strivane%s%s-%s" % (group, "hr" if hr else "", height)
    bar_top = HEIGHTS[height] * MODULE
    descent = (HR_DESCENT if hr else BARS_DESCENT) * MODULE
    cell = SYMBOL_MODULES * MODULE
    quiet = QUIET_MODULES * MODULE

    if hr:
        cap = letters.font["glyf"][letters.cmap[ord("H")]].yMax * letters.scale_units
        if group == "AB":
            text_scale = AB_CAP_MODULES * MODULE / cap
        else:
            text_scale = C_TEXT_WIDTH_MODULES * MODULE / (2 * letters.advance("0"))
        # The tallest letter of the family's texts keeps HR_GAP modules from the bars.
        texts = {hr_text(group, v) for v in range(103)}
        top = max(letters.y_max(c) for text in texts for c in text)
        text_baseline = -HR_GAP * MODULE - top * text_scale

    chars = char_map(group)
    glyph_order = [".notdef", "space"]
    cmap = {32: "space"}
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "space": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (cell, 0), "space": (cell, 0)}

    def add_glyph(name, pattern, left, advance, text):
        pen = TTGlyphPen(None)
        for x0, x1 in bar_spans(pattern, left):
            rect(pen, x0, x1, 0, bar_top)
        if text:
            width = sum(letters.advance(c) for c in text) * text_scale
            x = (cell - width) / 2
            for c in text:
                letters.draw(pen, c, x, text_baseline, text_scale)
                x += letters.advance(c) * text_scale
        glyph = pen.glyph()
        glyph.recalcBounds(None)
        glyphs[name] = glyph
        metrics[name] = (advance, getattr(glyph, "xMin", 0))
        glyph_order.append(name)

    lettered = []
    for code in sorted(chars):
        value = chars[code]
        name = "uni%04X" % code
        if value == STOP:
            pattern, left, advance = STOP_PATTERN, 0, STOP_MODULES * MODULE + quiet
        elif value in (START_A, START_B, START_C):
            pattern, left, advance = PATTERNS[value], quiet, quiet + cell
        else:
            pattern, left, advance = PATTERNS[value], 0, cell
        text = hr_text(group, value) if hr else ""
        add_glyph(name, pattern, left, advance, text)
        cmap[code] = name
        if text:
            lettered.append((name, pattern, left, advance))
    # The unlettered forms come after every mapped glyph.
    for name, pattern, left, advance in lettered:
        add_glyph(name + UNLETTERED, pattern, left, advance, "")

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(glyph_order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=bar_top, descent=-descent, lineGap=0)
    if lettered:
        addOpenTypeFeaturesFromString(fb.font, checksum_features([n for n, *_ in lettered]))
    fb.setupHead(
        unitsPerEm=UNITS_PER_EM,
        fontRevision=float(VERSION),
        created=3850070400,  # 2026-01-01, fixed so that builds are reproducible
        modified=3850070400,
    )

    license_text = LICENSE
    copyright_text = COPYRIGHT
    if hr:
        copyright_text += " " + DEJAVU_NOTICE
        license_text += "\n\n" + DEJAVU_NOTICE + "\n\n" + BITSTREAM_LICENSE
    names = {
        "copyright": copyright_text,
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": "%s: %s: %s" % (VENDOR, ps_name, VERSION),
        "fullName": family,
        "version": "Version %s" % VERSION,
        "psName": ps_name,
        "manufacturer": VENDOR,
        "description": "Code 128 bar code font for Tavimo, bar height %s." % height,
        "licenseDescription": license_text,
        "typographicFamily": family,
        "typographicSubfamily": "Regular",
    }
    fb.setupNameTable(names, mac=False)
    fb.setupOS2(
        version=4,
        achVendID=VENDOR_ID,
        usWeightClass=400,
        usWidthClass=5,
        fsType=0,
        fsSelection=0x40,  # REGULAR
        sTypoAscender=bar_top,
        sTypoDescender=-descent,
        sTypoLineGap=0,
        usWinAscent=bar_top,
        usWinDescent=descent,
        sxHeight=bar_top,
        sCapHeight=bar_top,
        ulUnicodeRange1=0x3,  # Basic Latin, Latin-1 Supplement
        ulCodePageRange1=0x1,  # Latin 1
        usDefaultChar=0,
        usBreakChar=32,
    )
    fb.setupPost(keepGlyphNames=False)
    return fb.font


def checksum_features(lettered):
    """OpenType feature code: a lettered glyph followed by the stop takes its
    unlettered form. The bars stay the same, so the bar code reads the same."""
    return """\
languagesystem DFLT dflt;
languagesystem latn dflt;
@LETTERED = [%s];
@UNLETTERED = [%s];
lookup Unletter {
    sub @LETTERED by @UNLETTERED;
} Unletter;
feature calt {
    sub @LETTERED' lookup Unletter uni%04X;
} calt;
""" % (
        " ".join(lettered),
        " ".join(n + UNLETTERED for n in lettered),
        ord("~"),
    )


def face_list():
    for group, hr in (("AB", False), ("ABhr", True), ("C", False), ("Chr", True)):
        for height in HEIGHTS:
            yield group.replace("hr", ""), hr, height, "Strivane%s-%s.ttf" % (group, height)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output-dir")
    parser.add_argument("--dejavu", default="/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
    parser.add_argument("--list", action="store_true", help="print the file names and stop")
    parser.add_argument("--version", help="the program's version, written into the faces")
    args = parser.parse_args(argv)

    if args.list:
        for face in face_list():
            print(face[3])
        return 0
    if not args.output_dir or not args.version:
        parser.error("--output-dir and --version are required")
    global VERSION
    VERSION = args.version

    check_patterns()
    letters = Letters(args.dejavu)
    os.makedirs(args.output_dir, exist_ok=True)
    for group, hr, height, file_name in face_list():
        font = build_face(group, hr, height, letters)
        path = os.path.join(args.output_dir, file_name)
        tmp = path + ".tmp"
        font.save(tmp)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
