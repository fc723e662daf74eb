#!/usr/bin/env python3
"""tavimo-labels end to end: label sheets written as PDF, rasterised with
pdftoppm and every label's bar code read back with zbarimg and ZXing-C++.

Each label is cut out of the page picture as the product's own geometry
places it (the gLabels template file read here with ElementTree, the label
dialog's sheets from their table, labels/sheets/dialog_sheets.csv), widened
by the 0.3 mm tolerance; both readers must find the expected value in it, and
ZXing's corners of the bar code must lie inside it. A position that should
stay blank must give neither reader anything.

Usage: labels_test.py TAVIMO_LABELS SOURCE_DIR [CASE...]
"""

import importlib.util
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

import numpy as np
from PIL import Image
import zxingcpp

from pgm import read_pgm, write_pgm

LABELS, SOURCE = sys.argv[1], sys.argv[2]
ONLY = sys.argv[3:]
DPI = 300
TOLERANCE_MM = 0.3
TEMPLATES = "/usr/share/libglabels-3.0/templates"
UNITS = {"pt": 1.0, "in": 72.0, "mm": 72 / 25.4, "cm": 720 / 25.4, "": 1.0}


def length(text):
    m = re.fullmatch(r"\s*([0-9.]*)\s*([a-z]*)\s*", text or "")
    return float(m.group(1) or 0) * UNITS[m.group(2)]


def dialog_sheets():
    """The label dialog's sheets, from their table, by part number."""
    location = importlib.util.spec_from_file_location(
        "dialog_sheets", os.path.join(SOURCE, "labels/sheets/dialog_sheets.py"))
    module = importlib.util.module_from_spec(location)
    location.loader.exec_module(module)
    return {s.part: s for s in module.read()}


def dialog_sheet(part):
    s = dialog_sheets()[part]
    rects = [((s.x0 + c * s.dx) * 72, (s.y0 + r * s.dy) * 72, s.width * 72, s.height * 72)
             for r in range(s.rows) for c in range(s.columns)]
    return (612, 792), rects


def parse(path):
    """A template file with its elements' namespace (some files have one) left out."""
    root = ET.parse(path).getroot()
    for e in root.iter():
        e.tag = e.tag.split("}")[-1]
    return root


def database_sheet(brand, part):
    """Page size and label rectangles (points, reading order) of a product."""
    papers = {p.get("id"): (length(p.get("width")), length(p.get("height")))
              for p in parse(os.path.join(TEMPLATES, "paper-sizes.xml"))}
    for name in sorted(os.listdir(TEMPLATES)):
        if not name.endswith("-templates.xml"):
            continue
        templates = parse(os.path.join(TEMPLATES, name)).findall("Template")
        for t in templates:
            if t.get("brand") != brand or t.get("part") != part:
                continue
            if t.get("equiv"):
                return database_sheet(brand, t.get("equiv"))
            size = papers.get(t.get("size")) or (length(t.get("width")), length(t.get("height")))
            label = next(e for e in t if e.tag.startswith("Label-"))
            radius = length(label.get("radius"))
            w = length(label.get("width")) or 2 * radius
            h = length(label.get("height")) or 2 * radius
            rects = []
            for lay in label.findall("Layout"):
                for iy in range(int(lay.get("ny"))):
                    for ix in range(int(lay.get("nx"))):
                        rects.append((length(lay.get("x0")) + ix * length(lay.get("dx")),
                                      length(lay.get("y0")) + iy * length(lay.get("dy")), w, h))
            rects.sort(key=lambda r: (round(r[1], 2), r[0]))
            return size, rects
    raise KeyError(brand + " " + part)


def geometry(sheet):
    brand, part = sheet.split(" ", 1)
    if brand == "Avery" and part in dialog_sheets():
        return dialog_sheet(part)
    return database_sheet(brand, part)


def rasterise(pdf, page, folder):
    prefix = os.path.join(folder, "page")
    subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-f", str(page), "-l", str(page),
                    "-singlefile", pdf, prefix], check=True)
    return read_pgm(prefix + ".pgm")


def zbar(paths):
    """zbarimg over many pictures at once: {path: [values]}."""
    out = subprocess.run(["zbarimg", "--xml", "-q", "-Sdisable", "-Scode128.enable"] + paths,
                         capture_output=True, text=True)
    found = {p: [] for p in paths}
    for source in ET.fromstring(out.stdout).iter("{http://zbar.sourceforge.net/2008/barcode}source"):
        for data in source.iter("{http://zbar.sourceforge.net/2008/barcode}data"):
            found[source.get("href")].append(data.text)
    return found


def check_page(image, rects, expected, folder, failures, where, gs1=False):
    """expected[i]: the value label i must hold, or None for a blank one."""
    scale = DPI / 72.0
    pad = TOLERANCE_MM / 25.4 * DPI
    crops, paths = [], []
    for i, (x, y, w, h) in enumerate(rects):
        x0, y0 = max(0, int(x * scale - pad)), max(0, int(y * scale - pad))
        x1, y1 = int((x + w) * scale + pad + 1), int((y + h) * scale + pad + 1)
        crop = image[y0:y1, x0:x1]
        # White around the cut so that a code at the very edge keeps a quiet zone.
        framed = np.full((crop.shape[0] + 40, crop.shape[1] + 40), 255, dtype=np.uint8)
        framed[20:-20, 20:-20] = crop
        crops.append((framed, crop.shape))
        path = os.path.join(folder, "label-%03d.pgm" % i)
        write_pgm(path, framed)
        paths.append(path)
    zfound = zbar(paths)
    for i, want in enumerate(expected):
        framed, (ch, cw) = crops[i]
        z = zfound[paths[i]]
        # Without the downscaled pass: ZXing-C++ 1.4 aborts on an assertion when
        # it meets a large linear code at two scales.
        results = zxingcpp.read_barcodes(framed, formats=zxingcpp.BarcodeFormat.Code128,
                                         try_downscale=False)
        x = [r.text for r in results[:1]]
        label = "%s, label %d" % (where, i + 1)
        if want is None:
            if z or x:
                failures.append("%s: should be blank, read zbar %r zxing %r" % (label, z, x))
            continue
        if z != [want]:
            failures.append("%s: zbarimg read %r, expected %r" % (label, z, want))
        if x != [want]:
            failures.append("%s: ZXing read %r, expected %r" % (label, x, want))
            continue
        r = results[0]
        if gs1 and r.symbology_identifier != "]C1":
            failures.append("%s: ZXing symbology %s, expected ]C1" % (label, r.symbology_identifier))
        for corner in ("top_left", "top_right", "bottom_left", "bottom_right"):
            p = getattr(r.position, corner)
            if not (20 <= p.x <= 20 + cw and 20 <= p.y <= 20 + ch):
                failures.append("%s: the bar code's %s corner lies outside the label" % (label, corner))


def run(args, stdin=None, cwd=None):
    return subprocess.run([LABELS] + args, input=stdin, capture_output=True, cwd=cwd)


def page_count(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


# Sheets, data shapes and modes. expected: per page, the values of the
# labels in reading order (None blank); positions past the list stay blank.
CASES = [
    dict(name="dialog_5160_quoted_csv", sheet="Avery 5160",
         csv=b'order,customer\nORD-0001,"Smith\nand Sons"\n"ORD-0002","Jones, ""Big"" Co"\nORD-0003,Lee\n',
         args=["--barcode", "{order}", "--text", "{customer}", "--mode", "AUTO"],
         pages=[["ORD-0001", "ORD-0002", "ORD-0003"]], text=['Jones, "Big" Co', "and Sons"]),
    dict(name="dialog_5167_sequence", sheet="Avery 5167",
         args=["--sequence", "0001:85", "--mode", "C"],
         pages=[["%04d" % n for n in range(1, 81)], ["%04d" % n for n in range(81, 86)]]),
    dict(name="dialog_5163_semicolon_bom_no_header", sheet="Avery 5163",
         csv=b"\xef\xbb\xbfx;PART-1;a\r\ny;PART-2;b\r\n",
         args=["--no-header", "--barcode", "2", "--text", "{1} {3}", "--mode", "SHORTEST"],
         pages=[["PART-1", "PART-2"]], text=["x a", "y b"]),
    dict(name="avery_l7160_a4_tab", sheet="Avery L7160",
         csv=b"sku\tlot\nAB12\t7\nCD34\t8\n",
         args=["--barcode", "{sku}-{lot}", "--text", "lot {lot}"],
         pages=[["AB12-7", "CD34-8"]]),
    dict(name="zweckform_3490_windows1252", sheet="Zweckform 3490",
         csv="code,name\nK-1,M\u00fcller \u20ac5\n".encode("cp1252"),
         args=["--barcode", "code", "--text", "{name}", "--mode", "A"],
         pages=[["K-1"]], text=["M\u00fcller \u20ac5"]),
    dict(name="worldlabel_wl75_stdin_scc14", sheet="Worldlabel WL-75", stdin=b"id\n1234567890123\n",
         args=["--data", "-", "--mode", "SCC14", "--human-readable"],
         pages=[["0112345678901231"]], text=["(01) 1 23 45678 90123 1"]),
    dict(name="endisch_a5_sscc18", sheet="Endisch B104147A5",
         args=["--sequence", "01234567890123456:2", "--mode", "SSCC18", "--human-readable"],
         pages=[["00012345678901234560", "00012345678901234577"]]),
    dict(name="jac_multi_layout_gs1", sheet="JAC 987349-2",
         csv=b"e\n(01)09501101530003(10)A1\n(01)09501101530003(10)A2\n(01)09501101530003(10)A3\n"
             b"(01)09501101530003(10)A4\n(01)09501101530003(10)A5\n(01)09501101530003(10)A6\n",
         args=["--mode", "GS1"], gs1=True,
         pages=[["010950110153000310A%d" % n for n in range(1, 6)], ["010950110153000310A6"]]),
    dict(name="escapes_fnc1_dpi", sheet="Avery 5161", csv=b"gtin\n0112345678901231\n",
         args=["--barcode", "{FNC1}{gtin}", "--escapes", "--mode", "C", "--dpi", "203"], gs1=True,
         pages=[["0112345678901231"]]),
    dict(name="first_position_copies_blank_on_error", sheet="Avery 5160",
         csv=b"n\n12\n345\n56\n", args=["--mode", "C", "--first-position", "5", "--copies", "2"],
         status=1, stderr=[b"tavimo-labels: line 3: Error, you must encode an even number of digits"],
         pages=[[None] * 4 + ["12", "12", None, None, "56", "56"]]),
    dict(name="record_line_after_embedded_newline", sheet="Avery 5161",
         csv=b'a,b\n"x\ny",OK1\n"p\n\nq",\xc3\xa9\nz,OK3\n', args=["--barcode", "b", "--mode", "A"],
         status=1, stderr=[b"tavimo-labels: line 4: Error: input character"],
         pages=[["OK1", None, "OK3"]]),
    dict(name="too_wide_refused", sheet="Avery 5167",
         csv=b"d\nSHORT\nTHIS-DATA-IS-FAR-TOO-LONG-FOR-THE-LABEL\n", args=[], status=1,
         stderr=[b"tavimo-labels: line 3: the bar code needs ", b"at the smallest module 0.25 mm"],
         pages=[["SHORT"]]),
]

# The simple layout: constant text, bold, turned bar codes on narrow labels,
# round, elliptic and CD labels.
CASES += [
    dict(name="constant_text_bold", sheet="Avery 5160", csv=b"sku\nAB1\nCD2\n",
         args=["--text", "=FRAGILE {not a field}", "--text", "sku", "--bold"],
         pages=[["AB1", "CD2"]], text=["FRAGILE {not a field}", "AB1"]),
    dict(name="narrow_label_turned_auto", sheet="Brother DK-1201", csv=b"sku\nABC-12345-XYZ\n",
         args=["--rotate", "auto", "--text", "sku"], pages=[["ABC-12345-XYZ"]],
         text=["ABC-12345-XYZ"]),
    dict(name="narrow_label_turned_270", sheet="Brother DK-1201", csv=b"sku\nABC-12345-XYZ\n",
         args=["--rotate", "270", "--dpi", "300"], pages=[["ABC-12345-XYZ"]]),
    dict(name="elliptic_labels", sheet="Endisch 6406342x", args=["--sequence", "1:3", "--mode", "B"],
         pages=[["1", "2", "3"]]),
    dict(name="cd_labels_beside_the_hole", sheet="Avery L6015",
         args=["--sequence", "100000:2", "--text", "=FRAGILE"], pages=[["100000", "100001"]],
         text=["FRAGILE"]),
]

# Runs that must be refused before any PDF is written (status 2).
REFUSALS = [
    ("unknown_sheet", ["--sheet", "Nomaker 0000", "--sequence", "1:1"], b"no label sheet is called"),
    ("free_form_labels", ["--sheets-file", "PATH.xml", "--sheet", "Acme P-1", "--sequence", "1:1"],
     b"free-form labels are not supported"),
    ("unknown_field", ["--sheet", "5160", "--data", "DATA", "--barcode", "{nope}"], b'no field "nope"'),
    ("bad_module", ["--sheet", "5160", "--sequence", "1:1", "--module", "3furlongs"], b"no length"),
    ("bad_sequence", ["--sheet", "5160", "--sequence", "12"], b"START:COUNT"),
    ("missing_file", ["--sheet", "5160", "--data", "/nonexistent.csv"], b"cannot open /nonexistent.csv"),
    ("first_position_off_sheet", ["--sheet", "5160", "--sequence", "1:1", "--first-position", "31"],
     b"is not on the sheet"),
    ("bad_sheets_file", ["--sheets-file", "DATA", "--list-sheets"], b"cannot read the template file"),
    ("no_output", ["--sheet", "5160", "--sequence", "1:1"], b"--output"),
]


# Faults of earlier versions, one row each: files written into a fresh
# folder, the arguments, the status and messages expected, and what must hold
# afterwards. pages: the values the labels of each page hold (as in CASES);
# unchanged: files that must keep their bytes; no_pdf: out.pdf must not exist;
# messages: how many lines standard error must have.
SEVEN_IDS = "sku,n\nAB1,1\nCD2,2\n"
FAULTS = [
    dict(name="output_is_the_data_file", files={"same.csv": b"n\n1\n"}, link=("same.csv", "link.csv"),
         args=["--sheet", "5160", "--data", "same.csv", "-o", "./link.csv"], status=2,
         stderr=[b"is the data file same.csv"], unchanged={"same.csv": b"n\n1\n"}),
    dict(name="rows_checked_against_header", sheet="Avery 5161",
         files={"d.csv": b"sku,qty\nR1,1\nR2\nR3,3,x\nR4,4\n"},
         args=["--data", "d.csv", "--barcode", "{sku}{qty}"], status=1, messages=2,
         stderr=[b"line 3: the row has 1 field, the header has 2",
                 b"line 4: the row has 3 fields, the header has 2"],
         pages=[["R11", None, None, "R44"]]),
    dict(name="unclosed_quote_at_end", sheet="Avery 5161",
         files={"d.csv": b'id,name\nA0,x\nA1,"Smith\nA2,Jones\nA3,Lee\n'},
         args=["--data", "d.csv"], status=1, messages=1,
         stderr=[b"line 3: the quote opened on line 3 has no closing quote: the file ends inside it"],
         pages=[["A0"]]),
    dict(name="quote_closed_before_text", sheet="Avery 5161",
         files={"d.csv": b'id,name\nA1,"Smith\nA2,Jones\nA3,"Lee"\nA4,x\n'},
         args=["--data", "d.csv"], status=1, messages=1,
         stderr=[b"line 2: the quote opened on line 2 closes on line 4 with text after it"],
         pages=[[None, "A4"]]),
    dict(name="sequence_past_the_largest", args=["--sheet", "5161", "--sequence", "9223372036854775805:5"],
         status=2, stderr=[b"leaves the numbers from -9223372036854775808 to 9223372036854775807"],
         no_pdf=True),
    dict(name="sequence_step_past_the_largest",
         args=["--sheet", "5161", "--sequence", "1:3:9223372036854775807"], status=2,
         stderr=[b"leaves the numbers"], no_pdf=True),
    dict(name="sequence_smallest_number", sheet="Avery 5161",
         args=["--sequence", "-9223372036854775808:2", "--text", "n"],
         pages=[["-9223372036854775808", "-9223372036854775807"]], text=["-9223372036854775808"]),
    dict(name="every_record_failed_keeps_old_pdf", files={"d.csv": b"n\n123\n345\n", "out.pdf": b"OLD"},
         args=["--sheet", "5160", "--data", "d.csv", "--mode", "C"], status=1,
         stderr=[b"none of the 2 records of d.csv made a label: no PDF written, out.pdf left as it was"],
         unchanged={"out.pdf": b"OLD"}),
    dict(name="bar_height_said_once", files={"d.csv": b"n\n1\n2\n3\n"},
         args=["--sheet", "5160", "--data", "d.csv", "--bar-height", "30mm"], status=2, messages=1,
         stderr=[b"leaves 22.40 mm for the bars, less than 30.00 mm"], no_pdf=True),
    dict(name="text_size_said_once", files={"d.csv": b"n\n1\n2\n3\n"},
         args=["--sheet", "5160", "--data", "d.csv", "--text-size", "40", "--text", "n"], status=2,
         messages=1, stderr=[b"for the bars, less than 3.00 mm"], no_pdf=True),
    dict(name="margin_said_once", files={"d.csv": b"n\n1\n2\n3\n"},
         args=["--sheet", "5160", "--data", "d.csv", "--margin", "20mm"], status=2, messages=1,
         stderr=[b"the margin 20.00 mm leaves no room"], no_pdf=True),
    dict(name="field_past_the_last_said_once", files={"d.csv": b"n\n1\n2\n3\n"},
         args=["--sheet", "5160", "--data", "d.csv", "--barcode", "9"], status=2, messages=1,
         stderr=[b'no field "9" (the fields are n)'], no_pdf=True),
    dict(name="unknown_escape_said_once", files={"d.csv": b"n\n1\n2\n3\n"},
         args=["--sheet", "5160", "--data", "d.csv", "--barcode", "{FNC9}{n}", "--escapes"], status=2,
         messages=1, stderr=[b"{FNC9}: unknown special character"], no_pdf=True),
    dict(name="utf16_with_bom", sheet="Avery 5160",
         files={"d.csv": SEVEN_IDS.encode("utf-16")}, args=["--data", "d.csv", "--text", "{sku}-{n}"],
         pages=[["AB1", "CD2"]], text=["AB1-1", "CD2-2"]),
    dict(name="utf16_big_endian_with_bom", sheet="Avery 5160",
         files={"d.csv": b"\xfe\xff" + SEVEN_IDS.encode("utf-16-be")}, args=["--data", "d.csv"],
         pages=[["AB1", "CD2"]]),
    dict(name="cr_only_line_ends", sheet="Avery 5160", files={"d.csv": b"a,b\r1X,2\r3X,4\r"},
         args=["--data", "d.csv"], pages=[["1X", "3X"]]),
    dict(name="empty_file", files={"d.csv": b""}, args=["--sheet", "5160", "--data", "d.csv"],
         status=2, stderr=[b"tavimo-labels: d.csv is empty\n"], no_pdf=True),
    dict(name="pdf_to_standard_output", sheet="Avery 5160", stdout_pdf=True,
         args=["--sequence", "7:2", "-o", "-"], pages=[["7", "8"]]),
    dict(name="narrow_label_refused_unturned", sheet="Brother DK-1201",
         files={"d.csv": b"sku\nABC-12345-XYZ\n"}, args=["--data", "d.csv"], status=1,
         stderr=[b"the label's printable width is 25.93 mm (turned it fits: --rotate auto)"],
         no_pdf=True),
    dict(name="plain_word_is_no_field", files={"d.csv": b"sku\nAB1\n"},
         args=["--sheet", "5160", "--data", "d.csv", "--text", "FRAGILE"], status=2,
         stderr=[b'no field "FRAGILE" (the fields are sku); write =FRAGILE for these words'],
         no_pdf=True),
    dict(name="max_module_below_min_module", args=["--sheet", "5160", "--sequence", "1:1",
                                                   "--max-module", "0.2mm"], status=2,
         stderr=[b"the largest module 0.20 mm is less than the smallest 0.25 mm"], no_pdf=True),
    dict(name="module_below_printable", args=["--sheet", "5160", "--sequence", "1:1", "--module", "1e-9mm"],
         status=2, stderr=[b"is narrower than 0.05 mm"], no_pdf=True),
    dict(name="module_too_wide_said_once",
         args=["--sheet", "5160", "--sequence", "1:3", "--module", "1000mm"], status=2, messages=1,
         stderr=[b"the module 1000.00 mm is too wide for the Avery 5160's labels"], no_pdf=True),
]


def run_fault(row, folder, failures):
    name = row["name"]
    here = os.path.join(folder, name)
    os.mkdir(here)
    for file, data in row.get("files", {}).items():
        write(here, file, data)
    if "link" in row:
        os.link(os.path.join(here, row["link"][0]), os.path.join(here, row["link"][1]))
    args = list(row["args"])
    if "sheet" in row:
        args = ["--sheet", row["sheet"]] + args
    if "-o" not in args:
        args += ["-o", "out.pdf"]
    result = run(args, cwd=here)
    status = row.get("status", 0)
    errors = result.stderr.decode(errors="replace")
    if result.returncode != status:
        failures.append("%s: status %d, expected %d: %s" % (name, result.returncode, status, errors))
    for want in row.get("stderr", []):
        if want not in result.stderr:
            failures.append("%s: standard error lacks %r: %r" % (name, want, result.stderr))
    if "messages" in row and errors.count("\n") != row["messages"]:
        failures.append("%s: %d messages, expected %d: %r" % (name, errors.count("\n"),
                                                             row["messages"], errors))
    pdf = os.path.join(here, "out.pdf")
    if row.get("stdout_pdf"):
        write(here, "out.pdf", result.stdout)
    if row.get("no_pdf") and os.path.exists(pdf):
        failures.append("%s: a PDF was written" % name)
    for file, data in row.get("unchanged", {}).items():
        with open(os.path.join(here, file), "rb") as f:
            if f.read() != data:
                failures.append("%s: %s was changed" % (name, file))
    if "pages" in row:
        try:
            pages = page_count(pdf) if os.path.exists(pdf) else None
        except subprocess.CalledProcessError:  # not a PDF
            pages = None
        if pages != len(row["pages"]):
            failures.append("%s: no PDF of %d pages" % (name, len(row["pages"])))
            return
        size, rects = geometry(row["sheet"])
        for page, values in enumerate(row["pages"], 1):
            check_page(rasterise(pdf, page, here), rects, values + [None] * (len(rects) - len(values)),
                       here, failures, "%s page %d" % (name, page))
    if "text" in row:
        text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, check=True).stdout
        for t in row["text"]:
            if t.encode() not in text:
                failures.append("%s: the text %r is not in the PDF" % (name, t))


def bar_runs(pdf, sheet, dpi, folder, turned=False):
    """Ghostscript without antialiasing at dpi: the widths in dots of the dark
    runs across the middle of each label's bars (down the page when the bar
    code is turned)."""
    png = os.path.join(folder, "gs.png")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pnggray", "-r%d" % dpi,
                    "-dGraphicsAlphaBits=1", "-dTextAlphaBits=1", "-sOutputFile=" + png, pdf],
                   check=True)
    image = np.asarray(Image.open(png).convert("L")) < 128
    scale = dpi / 72.0
    runs = []
    for x, y, w, h in geometry(sheet)[1]:
        best = []
        for part in (1 / 3, 0.4, 0.45, 0.5):  # the row across the most bars
            if turned:
                row = image[int(y * scale):int((y + h) * scale), int((x + w * part) * scale)]
            else:
                row = image[int((y + h * part) * scale), int(x * scale):int((x + w) * scale)]
            edges = np.flatnonzero(np.diff(np.concatenate(([0], row.astype(np.int8), [0]))))
            if len(edges) > 2 * len(best):
                best = (edges[1::2] - edges[0::2]).tolist()
        runs.append(sorted(set(best)))
    return runs


def dot_grid(folder, failures):
    """--dpi: each bar a whole number of modules' dots on every label of the
    sheet, wherever the label stands (1-module bars the same dots everywhere)."""
    here = os.path.join(folder, "dot_grid")
    os.mkdir(here)
    for dpi, module_dots in ((300, 4), (203, 3), (600, 8)):
        pdf = os.path.join(here, "grid%d.pdf" % dpi)
        result = run(["--sheet", "5160", "--sequence", "100000:30", "--dpi", str(dpi), "--module",
                      "0.33mm", "-o", pdf])
        if result.returncode != 0:
            failures.append("dot_grid %d: status %d" % (dpi, result.returncode))
            continue
        for label, widths in enumerate(bar_runs(pdf, "Avery 5160", dpi, here), 1):
            if not widths or widths[0] != module_dots or any(w % module_dots for w in widths):
                failures.append("dot_grid %d dpi, label %d: bars of %r dots, expected multiples of %d"
                                % (dpi, label, widths, module_dots))
    # Turned bar codes: their edges run across the page, on the grid of dots
    # counted from the PDF's origin at the bottom (this page is 255 pt high,
    # 1062.5 dots at 300 dpi).
    if not os.path.isdir(TEMPLATES):
        return
    write(here, "d.csv", b"sku\nABC-12345-XYZ\n")
    for rotation in ("90", "270"):
        pdf = os.path.join(here, "turned%s.pdf" % rotation)
        result = run(["--sheet", "Brother DK-1201", "--data", "d.csv", "--rotate", rotation,
                      "--dpi", "300", "-o", pdf], cwd=here)
        widths = bar_runs(pdf, "Brother DK-1201", 300, here, turned=True)[0] \
            if result.returncode == 0 else []
        if not widths or widths[0] != 5 or any(w % 5 for w in widths):
            failures.append("dot_grid turned %s: bars of %r dots, expected multiples of 5"
                            % (rotation, widths))


def module_and_bar_height(folder, failures):
    """--max-module caps the fitted module; the bars grow with a large module
    (an SSCC-18 at 0.96 mm gets 33 modules, 31.7 mm, not 25.4 mm)."""
    here = os.path.join(folder, "module_and_bar_height")
    os.mkdir(here)
    sheet = "Endisch 6521029x"
    pdf = os.path.join(here, "max.pdf")
    result = run(["--sheet", sheet, "--sequence", "1:1", "--dpi", "300", "--max-module", "0.34mm",
                  "-o", pdf])
    widths = bar_runs(pdf, sheet, 300, here)[0] if result.returncode == 0 else []
    if not widths or widths[0] != 4:
        failures.append("max_module: status %d, bars of %r dots, expected 4 for 0.34 mm at 300 dpi"
                        % (result.returncode, widths))
    pdf = os.path.join(here, "tall.pdf")
    result = run(["--sheet", sheet, "--sequence", "01234567890123456:1", "--mode", "SSCC18",
                  "--module", "0.96mm", "-o", pdf])
    if result.returncode != 0:
        failures.append("bar_height: status %d %r" % (result.returncode, result.stderr))
        return
    dark = rasterise(pdf, 1, here) < 128
    padded = np.vstack([np.zeros((1, dark.shape[1]), bool), dark, np.zeros((1, dark.shape[1]), bool)])
    longest = 0
    for column in padded.T[:: 4]:
        edges = np.flatnonzero(np.diff(column.astype(np.int8)))
        if len(edges):
            longest = max(longest, int((edges[1::2] - edges[0::2]).max()))
    height_mm = longest / DPI * 25.4
    if not 31.0 < height_mm < 32.5:
        failures.append("bar_height: bars %.1f mm high, expected 33 modules of 0.96 mm" % height_mm)


def signals(folder, failures):
    """nohup's ignored SIGHUP stays ignored; a closed standard error pipe does
    not end the run; a SIGKILLed run's temporary file goes at the next run."""
    here = os.path.join(folder, "signals")
    os.mkdir(here)
    child = subprocess.Popen([LABELS, "--sheet", "5160", "--sequence", "1:6000", "-o", "hup.pdf"],
                             cwd=here, stderr=subprocess.DEVNULL,
                             preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    time.sleep(0.3)
    child.send_signal(signal.SIGHUP)
    if child.wait() != 0 or not os.path.exists(os.path.join(here, "hup.pdf")):
        failures.append("nohup: status %d, hup.pdf %s" % (
            child.returncode, os.path.exists(os.path.join(here, "hup.pdf"))))

    rows = b"n\n" + b"".join(b"%d\n%d\n" % (n, 10 ** 40 + n) for n in range(1, 400))
    write(here, "mixed.csv", rows)
    reader, writer = os.pipe()
    os.close(reader)
    child = subprocess.Popen([LABELS, "--sheet", "5160", "--data", "mixed.csv", "-o", "pipe.pdf"],
                             cwd=here, stderr=writer)
    os.close(writer)
    if child.wait() != 1 or not os.path.exists(os.path.join(here, "pipe.pdf")):
        failures.append("closed stderr: status %d" % child.returncode)

    killed = os.path.join(here, "killed")
    os.mkdir(killed)
    child = subprocess.Popen([LABELS, "--sheet", "5160", "--sequence", "1:1000000", "-o", "a.pdf"],
                             cwd=killed, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while not os.listdir(killed) and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.2)
    child.kill()
    child.wait()
    left = os.listdir(killed)
    run(["--sheet", "5160", "--sequence", "1:2", "-o", "a.pdf"], cwd=killed)
    if not left or os.listdir(killed) != ["a.pdf"]:
        failures.append("killed: left %r, then %r" % (left, os.listdir(killed)))


def run_case(case, folder, failures):
    args = ["--sheet", case["sheet"], "-o", "out.pdf"] + case["args"]
    if "csv" in case:
        write(folder, "data.csv", case["csv"])
        args += ["--data", "data.csv"]
    result = run(args, stdin=case.get("stdin"), cwd=folder)
    status = case.get("status", 0)
    name = case["name"]
    if result.returncode != status:
        failures.append("%s: status %d, expected %d: %s" % (name, result.returncode, status,
                                                            result.stderr.decode(errors="replace")))
        return
    for want in case.get("stderr", []):
        if want not in result.stderr:
            failures.append("%s: standard error lacks %r: %r" % (name, want, result.stderr))
    pdf = os.path.join(folder, "out.pdf")
    if page_count(pdf) != len(case["pages"]):
        failures.append("%s: %d pages, expected %d" % (name, page_count(pdf), len(case["pages"])))
        return
    size, rects = geometry(case["sheet"])
    for page, values in enumerate(case["pages"], 1):
        image = rasterise(pdf, page, folder)
        h, w = image.shape
        if abs(w - size[0] * DPI / 72) > 2 or abs(h - size[1] * DPI / 72) > 2:
            failures.append("%s: page %d is %dx%d pixels, the paper %.1fx%.1f pt" %
                            (name, page, w, h, size[0], size[1]))
        expected = values + [None] * (len(rects) - len(values))
        check_page(image, rects, expected, folder, failures, "%s page %d" % (name, page),
                   gs1=case.get("gs1", False))
    if "text" in case:
        # Blanks left out: pdftotext may not see a narrow word space.
        text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, check=True).stdout
        text = re.sub(rb"\s+", b"", text)
        for t in case["text"]:
            if re.sub(r"\s+", "", t).encode() not in text:
                failures.append("%s: the text %r is not in the PDF" % (name, t))
    # The same input gives the same bytes.
    again = run(args[:3] + ["again.pdf"] + args[4:], stdin=case.get("stdin"), cwd=folder)
    with open(pdf, "rb") as a, open(os.path.join(folder, "again.pdf"), "rb") as b:
        if again.returncode != status or a.read() != b.read():
            failures.append("%s: a second run gives another PDF" % name)


def stop_on_error(folder, failures):
    write(folder, "data.csv", b"n\n12\n345\n56\n")
    result = run(["--sheet", "5160", "--data", "data.csv", "--mode", "C", "--stop-on-error",
                  "-o", "stop.pdf"], cwd=folder)
    left = [n for n in os.listdir(folder) if "stop.pdf" in n]
    if result.returncode != 1 or left or b"line 3:" not in result.stderr:
        failures.append("stop_on_error: status %d, files %r, %r" % (result.returncode, left,
                                                                    result.stderr))


def interrupted(folder, failures):
    """A run stopped by SIGTERM while writing leaves no file behind."""
    out = os.path.join(folder, "interrupted")
    os.mkdir(out)
    child = subprocess.Popen([LABELS, "--sheet", "5160", "--sequence", "1:1000000", "-o",
                              os.path.join(out, "big.pdf")], stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while not os.listdir(out) and time.monotonic() < deadline and child.poll() is None:
        time.sleep(0.05)
    child.terminate()
    child.wait()
    if os.listdir(out):
        failures.append("interrupted: left %r" % os.listdir(out))


def ten_thousand(folder, failures):
    rows = b"sku,name\n" + b"".join(b"SKU%06d,Item %d\n" % (n, n) for n in range(1, 10001))
    write(folder, "big.csv", rows)
    result = run(["--sheet", "Avery 5160", "--data", "big.csv", "--text", "{name}", "-o",
                  "big.pdf"], cwd=folder)
    pdf = os.path.join(folder, "big.pdf")
    if result.returncode != 0 or page_count(pdf) != 334:
        failures.append("ten_thousand: status %d, pages %s" % (
            result.returncode, page_count(pdf) if os.path.exists(pdf) else "none"))
        return
    # Page 200 holds records 5971 to 6000; the last page records 9991 to 10000.
    size, rects = geometry("Avery 5160")
    for page, first, count in ((200, 5971, 30), (334, 9991, 10)):
        expected = ["SKU%06d" % n for n in range(first, first + count)]
        check_page(rasterise(pdf, page, folder), rects, expected + [None] * (30 - count), folder,
                   failures, "ten_thousand page %d" % page)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        database = os.path.isdir(TEMPLATES)
        if not database:
            print("glabels-data is not installed: the database sheets are left out")
        for case in CASES:
            built_in = case["sheet"].startswith("Avery 5") or case["sheet"].startswith("Avery 6")
            if (not ONLY or case["name"] in ONLY) and (database or built_in):
                run_case(case, folder, failures)
        if not ONLY or "refusals" in ONLY:
            write(folder, "DATA", b"a,b\n1,2\n")
            write(folder, "PATH.xml", b'<Glabels-templates xmlns="http://glabels.org/xmlns/3.0/">'
                  b'<Template brand="Acme" part="P-1" size="A4" _description="Free form">'
                  b'<Label-path id="0" d="M 0 0 L 10 0 L 5 10 Z">'
                  b'<Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-path>'
                  b'</Template></Glabels-templates>')
            for name, args, message in REFUSALS:
                result = run(args + ([] if "-o" in args or name == "no_output" or name == "bad_sheets_file"
                                     else ["-o", "refused.pdf"]), cwd=folder)
                if result.returncode != 2 or message not in result.stderr:
                    failures.append("refusal %s: status %d, %r" % (name, result.returncode,
                                                                   result.stderr))
                if os.path.exists(os.path.join(folder, "refused.pdf")):
                    failures.append("refusal %s: a PDF was written" % name)
        if not ONLY or "stop_on_error" in ONLY:
            stop_on_error(folder, failures)
        if not ONLY or "interrupted" in ONLY:
            interrupted(folder, failures)
        for row in FAULTS:
            if not ONLY or row["name"] in ONLY or "faults" in ONLY:
                run_fault(row, folder, failures)
        if not ONLY or "dot_grid" in ONLY:
            dot_grid(folder, failures)
        if (not ONLY or "module_and_bar_height" in ONLY) and database:
            module_and_bar_height(folder, failures)
        if not ONLY or "signals" in ONLY:
            signals(folder, failures)
        if not ONLY or "ten_thousand" in ONLY:
            ten_thousand(folder, failures)
        if (not ONLY or "list" in ONLY) and database:
            out = run(["--list-sheets", "avery", "5160"]).stdout.decode()
            if not out.startswith("Avery 5160\t66.7 x 25.4 mm\t30 per sheet\tUS-Letter"):
                failures.append("list: %r" % out[:200])
            # CD labels are supported: listed without a mark.
            out = run(["--list-sheets", "JAC", "987349"]).stdout.decode()
            if "5 per sheet" not in out or "3 per sheet" not in out or "not supported" in out:
                failures.append("list JAC: %r" % out)
    for f in failures:
        print("FAIL:", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
