#!/usr/bin/env python3
"""The face of the human-readable line under the pictures' bars: Liberation
Sans Regular cut down to the characters a line holds (printable ASCII and
Latin-1), hinting, kerning and glyph names kept, so the pictures draw the
same pixels as from the installed face. The SIL Open Font License reserves
the name "Liberation" for the unmodified fonts: the subset is named
"Tavimo Line Sans"; its copyright and licence stay in its name table."""

import argparse

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Tavimo Line Sans"
POSTSCRIPT = "TavimoLineSans-Regular"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source", help="LiberationSans-Regular.ttf")
    parser.add_argument("output")
    args = parser.parse_args()

    options = subset.Options()
    options.layout_features = ["*"]
    options.glyph_names = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    options.hinting = True
    font = TTFont(args.source, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)))
    subsetter.subset(font)

    names = font["name"]
    for record in names.names:
        if record.nameID in (1, 16):
            record.string = FAMILY
        elif record.nameID == 4:
            record.string = FAMILY
        elif record.nameID == 6:
            record.string = POSTSCRIPT
        elif record.nameID == 3:
            record.string = POSTSCRIPT + " " + str(font["head"].fontRevision)
    # The source's dates kept: the same bytes every build.
    font.save(args.output, reorderTables=True)


if __name__ == "__main__":
    main()
