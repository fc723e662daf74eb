#!/usr/bin/env python3
"""tavimo-labels --design judged against gLabels itself.

Each project of tests/labels/designs is printed by `tavimo-labels --design`
and by `glabels-3-batch`; the two PDFs must carry the same bar codes on every
label (read back by zbarimg and ZXing-C++ from each label cut out of the
300 dpi page) with ZXing's centres within 2 mm, the same words within
1.5 mm (`pdftotext -bbox`), and the same lines and boxes (dark along every
stroke the project draws, in both pictures), and white where the label's
shape clips what covers it (a CD label's hole, the outside of its disc,
reached by an object placed partly off the label). Then the command's own
behaviour with designs: refusals before any page (exit 2), a record whose
bar code cannot be made (named, its label blank), --stop-on-error, --data in
the merge's place, --copies and --first-position, gzip-compressed projects,
the module warning and --min-module, and --dpi putting every bar edge on the
printer's dot grid.

Usage: design_test.py TAVIMO_LABELS SOURCE_DIR
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import numpy as np
import zxingcpp

from pgm import read_pgm, write_pgm

LABELS, SOURCE = sys.argv[1], sys.argv[2]
DESIGNS = os.path.join(SOURCE, "tests", "labels", "designs")
DPI = 300
MM = 72 / 25.4
NS = "{http://glabels.org/xmlns/3.0/}"
UNITS = {"pt": 1.0, "in": 72.0, "mm": MM, "cm": 10 * MM, "": 1.0}
ZBAR_NS = "{http://zbar.sourceforge.net/2008/barcode}"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def length(text):
    m = re.fullmatch(r"\s*(-?[0-9.]*)\s*([a-z]*)\s*", text or "")
    return float(m.group(1) or 0) * UNITS[m.group(2)]


def pages(pdf, folder, name, dpi=DPI):
    prefix = os.path.join(folder, name)
    subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", pdf, prefix], check=True)
    files = sorted(f for f in os.listdir(folder) if f.startswith(name + "-") and f.endswith(".pgm"))
    return [read_pgm(os.path.join(folder, f)) for f in files]


def database_template(brand, part):
    """A product of the installed template database (its files have no namespace)."""
    folder = "/usr/share/libglabels-3.0/templates"
    for f in sorted(os.listdir(folder)):
        if f.endswith("-templates.xml"):
            for t in ET.parse(os.path.join(folder, f)).getroot().iter("Template"):
                if t.get("brand") == brand and t.get("part") == part:
                    for e in t.iter():
                        e.tag = NS + e.tag
                    return t
    raise KeyError(brand + " " + part)


def project(path):
    root = ET.parse(path).getroot()
    template = root.find(NS + "Template")
    labels = [e for e in template if e.tag.startswith(NS + "Label-")]
    if not labels:
        template = database_template(template.get("brand"), template.get("part"))
        labels = [e for e in template if e.tag.startswith(NS + "Label-")]
    label = labels[0]
    if label.tag == NS + "Label-rectangle":
        w, h = length(label.get("width")), length(label.get("height"))
    else:
        w = h = 2 * length(label.get("radius"))
    rects = []
    for layout in label.findall(NS + "Layout"):
        for iy in range(int(layout.get("ny"))):
            for ix in range(int(layout.get("nx"))):
                rects.append((length(layout.get("x0")) + ix * length(layout.get("dx")),
                              length(layout.get("y0")) + iy * length(layout.get("dy")), w, h))
    rects.sort(key=lambda r: (r[1], r[0]))
    strokes = []  # (x0, y0, x1, y1) in the label, points
    for o in root.find(NS + "Objects"):
        x, y = length(o.get("x")), length(o.get("y"))
        if o.tag == NS + "Object-line":
            strokes.append((x, y, x + length(o.get("dx")), y + length(o.get("dy"))))
        elif o.tag == NS + "Object-box":
            w_, h_ = length(o.get("w")), length(o.get("h"))
            strokes += [(x, y, x + w_, y), (x, y + h_, x + w_, y + h_),
                        (x, y, x, y + h_), (x + w_, y, x + w_, y + h_)]
    return rects, strokes


def zbar(paths):
    out = subprocess.run(["zbarimg", "--xml", "-q", "-Sdisable", "-Scode128.enable"] + paths,
                         capture_output=True, text=True)
    found = {p: [] for p in paths}
    if out.stdout.strip():
        for source in ET.fromstring(out.stdout).iter(ZBAR_NS + "source"):
            for data in source.iter(ZBAR_NS + "data"):
                found[source.get("href")].append(data.text)
    return found


def read_labels(images, rects, folder, name):
    """[(page, label) -> (zbar values, [(zxing value, centre x, centre y in points)])]"""
    scale = DPI / 72.0
    pad = 4 * MM * scale
    out, paths, crops = {}, [], {}
    for p, image in enumerate(images):
        for i, (x, y, w, h) in enumerate(rects):
            x0, y0 = max(0, int(x * scale - pad)), max(0, int(y * scale - pad))
            x1, y1 = int((x + w) * scale + pad), int((y + h) * scale + pad)
            crop = image[y0:y1, x0:x1]
            inner = image[int(y * scale) + 2:int((y + h) * scale) - 2,
                          int(x * scale) + 2:int((x + w) * scale) - 2]
            if inner.min() > 128:
                continue
            path = os.path.join(folder, "%s-%d-%03d.pgm" % (name, p, i))
            write_pgm(path, crop)
            paths.append(path)
            crops[(p, i)] = (path, crop, x0, y0)
    zfound = zbar(paths)
    for key, (path, crop, x0, y0) in crops.items():
        zx = []
        for r in zxingcpp.read_barcodes(crop, formats=zxingcpp.BarcodeFormat.Code128,
                                        try_downscale=False):
            corners = [r.position.top_left, r.position.top_right, r.position.bottom_left,
                       r.position.bottom_right]
            cx = sum(c.x for c in corners) / 4 + x0
            cy = sum(c.y for c in corners) / 4 + y0
            zx.append((r.text, cx / scale, cy / scale))
        out[key] = (sorted(zfound[path]), sorted(zx))
    return out


def words(pdf):
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True,
                         check=True).stdout
    result, page = [], -1
    for line in out.splitlines():
        if "<page " in line:
            page += 1
        m = re.search(r'xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">'
                      r'([^<]*)</word>', line)
        if m:
            x0, y0, x1, y1 = map(float, m.groups()[:4])
            result.append((page, m.group(5), (x0 + x1) / 2, (y0 + y1) / 2))
    return result


def dark_along(image, x0, y0, x1, y1, rect):
    """Whether the stroke from (x0, y0) to (x1, y1) of the label at rect is dark."""
    scale = DPI / 72.0
    for t in np.linspace(0.1, 0.9, 9):
        px = (rect[0] + x0 + (x1 - x0) * t) * scale
        py = (rect[1] + y0 + (y1 - y0) * t) * scale
        window = image[int(py) - 2:int(py) + 3, int(px) - 2:int(px) + 3]
        if window.size == 0 or window.min() > 100:
            return False
    return True


def blank_at(image, x, y, rect):
    """Whether the page is white around (x, y) of the label at rect."""
    scale = DPI / 72.0
    px, py = (rect[0] + x) * scale, (rect[1] + y) * scale
    window = image[int(py) - 2:int(py) + 3, int(px) - 2:int(px) + 3]
    return window.size > 0 and window.min() > 200


def dark_at(image, x, y, rect):
    """Whether the page is dark around (x, y) of the label at rect."""
    scale = DPI / 72.0
    px, py = (rect[0] + x) * scale, (rect[1] + y) * scale
    window = image[int(py) - 2:int(py) + 3, int(px) - 2:int(px) + 3]
    return window.size > 0 and window.max() < 100


def drawn_at(image, x, y, rect):
    """Whether anything (a thin grey outline too) is drawn around (x, y) of
    the label at rect."""
    scale = DPI / 72.0
    px, py = (rect[0] + x) * scale, (rect[1] + y) * scale
    window = image[int(py) - 2:int(py) + 3, int(px) - 2:int(px) + 3]
    return window.size > 0 and window.min() < 230


def compare_with_glabels(name, records, blank=(), ink=(), outline=()):
    """blank: points of the label (in points) that the label's shape keeps
    white although an object covers them (the clip); ink: points beside the
    shape that the clip lets a covering object reach (the template's waste);
    outline: when given, both print outlines (--outlines, -l), and these
    points of the label lie on them."""
    with tempfile.TemporaryDirectory() as folder:
        for f in os.listdir(DESIGNS):
            shutil.copy(os.path.join(DESIGNS, f), folder)
        glabels = os.path.join(folder, name + ".glabels")
        ours, ref = os.path.join(folder, "ours.pdf"), os.path.join(folder, "ref.pdf")
        r = subprocess.run([LABELS, "--design", glabels, "-o", ours] +
                           (["--outlines"] if outline else []), capture_output=True,
                           text=True, cwd=folder)
        if not check(r.returncode == 0, "%s: tavimo-labels failed: %s" % (name, r.stderr)):
            return
        r = subprocess.run(["glabels-3-batch", "-o", ref] + (["-l"] if outline else []) +
                           [glabels], capture_output=True, text=True, cwd=folder)
        if not check(r.returncode == 0 and os.path.exists(ref),
                     "%s: glabels-3-batch failed: %s" % (name, r.stderr)):
            return
        rects, strokes = project(glabels)
        codes_per_label = open(glabels).read().count("<Object-barcode")
        ours_pages, ref_pages = pages(ours, folder, "ours"), pages(ref, folder, "ref")
        check(len(ours_pages) == len(ref_pages),
              "%s: %d pages, gLabels %d" % (name, len(ours_pages), len(ref_pages)))
        ours_codes = read_labels(ours_pages, rects, folder, "o")
        ref_codes = read_labels(ref_pages, rects, folder, "r")
        check(sorted(ours_codes) == sorted(ref_codes),
              "%s: labels with ink %s, gLabels %s" % (name, sorted(ours_codes), sorted(ref_codes)))
        check(len(ref_codes) == records, "%s: gLabels printed %d labels, expected %d"
              % (name, len(ref_codes), records))
        for key in sorted(ref_codes):
            if key not in ours_codes:
                continue
            (oz, ox), (rz, rx) = ours_codes[key], ref_codes[key]
            where = "%s, page %d label %d" % (name, key[0] + 1, key[1] + 1)
            check(oz and oz == rz, "%s: zbarimg read %r, from gLabels %r" % (where, oz, rz))
            check(len(rz) == len(rx) == codes_per_label,
                  "%s: gLabels' label gives zbarimg %r and ZXing %r, expected %d bar codes"
                  % (where, rz, rx, codes_per_label))
            check(ox and [v for v, _, _ in ox] == [v for v, _, _ in rx],
                  "%s: ZXing read %r, from gLabels %r" % (where, ox, rx))
            for (v, x, y), (_, gx, gy) in zip(ox, rx):
                check(abs(x - gx) <= 2 * MM and abs(y - gy) <= 2 * MM,
                      "%s: bar code %s centred at %.1f,%.1f pt, gLabels %.1f,%.1f"
                      % (where, v, x, y, gx, gy))
            page = ours_pages[key[0]], ref_pages[key[0]]
            for s in strokes:
                check(dark_along(page[1], *s, rects[key[1]]),
                      "%s: gLabels has no stroke %r (the test's own geometry?)" % (where, s))
                check(dark_along(page[0], *s, rects[key[1]]),
                      "%s: the line or box edge %r is missing" % (where, s))
            for x, y in blank:
                check(blank_at(page[1], x, y, rects[key[1]]),
                      "%s: gLabels draws at %.1f,%.1f (the test's own geometry?)" % (where, x, y))
                check(blank_at(page[0], x, y, rects[key[1]]),
                      "%s: drawn at %.1f,%.1f, outside the label's shape" % (where, x, y))
            for x, y in ink:
                check(dark_at(page[1], x, y, rects[key[1]]),
                      "%s: gLabels leaves %.1f,%.1f white (the test's own geometry?)"
                      % (where, x, y))
                check(dark_at(page[0], x, y, rects[key[1]]),
                      "%s: white at %.1f,%.1f, within the label's waste" % (where, x, y))
            for x, y in outline:
                for image, who in ((page[1], "gLabels draws"), (page[0], "drawn")):
                    check(drawn_at(image, x, y, rects[key[1]]),
                          "%s: %s no outline at %.1f,%.1f" % (where, who, x, y))
        ow, rw = words(ours), words(ref)
        check(len(ow) == len(rw), "%s: %d words, gLabels %d" % (name, len(ow), len(rw)))
        unused = list(ow)
        for page, text, x, y in rw:
            match = [w for w in unused if w[0] == page and w[1] == text and
                     abs(w[2] - x) <= 1.5 * MM and abs(w[3] - y) <= 1.5 * MM]
            if check(match, "%s: page %d: the word %r at %.1f,%.1f pt is not near there "
                     "(ours: %r)" % (name, page + 1, text, x, y,
                                     [w for w in ow if w[1] == text][:3])):
                unused.remove(match[0])


def run(args, cwd, stdin=None):
    return subprocess.run([LABELS] + args, capture_output=True, text=True, cwd=cwd, input=stdin)


def project_text(objects, merge='<Merge type="Text/Comma/Line1Keys" src="data.csv"/>'):
    return ('<?xml version="1.0"?>\n<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">\n'
            '<Template brand="Avery" part="5160"/>\n<Objects id="0" rotate="False">\n%s\n'
            '</Objects>\n%s\n</Glabels-document>\n' % (objects, merge))


def barcode(field, style="Code128", backend="gnu-barcode", w=150, x=10, extra=""):
    return ('<Object-barcode x="%dpt" y="10pt" w="%dpt" h="50pt" backend="%s" style="%s" '
            'text="False" field="%s" a0="1" a1="0" a2="0" a3="1" a4="0" a5="0" %s/>'
            % (x, w, backend, style, field, extra))


def behaviour():
    with tempfile.TemporaryDirectory() as folder:
        def write(name, text):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
            return os.path.join(folder, name)

        write("data.csv", "sku,n\nABC1,12\nABC2,34\n")
        out = os.path.join(folder, "out.pdf")

        # Refused before any page: exit 2, the object and what it is named.
        refusals = [
            (project_text(barcode("sku", "QRcode", "zint")), "object 1 (barcode)", "QRcode"),
            (project_text(barcode("sku", "EAN-13")), "object 1 (barcode)", "EAN-13"),
            (project_text(barcode("sku"), '<Merge type="ebook/vcard" src="a.vcf"/>'),
             "ebook/vcard", "not supported"),
            (project_text(barcode("nothere")), "object 1 (barcode)", "nothere"),
            (project_text('<Object-image x="1pt" y="1pt" w="9pt" h="9pt" src="no.png"/>'),
             "object 1 (image)", "no.png"),
        ]
        for text, what, kind in refusals:
            r = run(["--design", write("bad.glabels", text), "-o", out], folder)
            check(r.returncode == 2 and what in r.stderr and kind in r.stderr and
                  not os.path.exists(out),
                  "refusal %s/%s: status %d, %r" % (what, kind, r.returncode, r.stderr))

        # A record whose bar code cannot be made: named with its line, label blank.
        write("odd.csv", "sku,n\n12,1\nAB,2\n34,3\n")
        subset_c = write("c.glabels", project_text(barcode("sku", "Code128C"),
                                                   '<Merge type="Text/Comma/Line1Keys" '
                                                   'src="odd.csv"/>'))
        r = run(["--design", subset_c, "-o", out], folder)
        check(r.returncode == 1 and "line 3:" in r.stderr and "object 1 (barcode)" in r.stderr,
              "bad record: status %d, %r" % (r.returncode, r.stderr))
        if check(os.path.exists(out), "bad record: no PDF"):
            rects, _ = project(subset_c)
            codes = read_labels(pages(out, folder, "bad"), rects, folder, "b")
            check(sorted((k[1], v[0]) for k, v in codes.items()) == [(0, ["12"]), (2, ["34"])],
                  "bad record: labels %r" % codes)
            os.remove(out)
        r = run(["--design", subset_c, "-o", out, "--stop-on-error"], folder)
        check(r.returncode == 1 and not os.path.exists(out),
              "--stop-on-error: status %d, PDF left %s" % (r.returncode, os.path.exists(out)))

        # --data in the merge's place (standard input), --copies, --first-position.
        plain = write("plain.glabels", project_text(barcode("sku")))
        r = run(["--design", plain, "-o", out, "--data", "-", "--copies", "2",
                 "--first-position", "3"], folder, stdin="sku\nXY1\nXY2\n")
        if check(r.returncode == 0, "--data -: %r" % r.stderr):
            rects, _ = project(plain)
            codes = read_labels(pages(out, folder, "copies"), rects, folder, "c")
            check(sorted((k[1], v[0]) for k, v in codes.items()) ==
                  [(2, ["XY1"]), (3, ["XY1"]), (4, ["XY2"]), (5, ["XY2"])],
                  "--copies 2 --first-position 3: %r" % codes)

        # A gzip-compressed project gives the same PDF.
        with open(plain, "rb") as f, gzip.open(os.path.join(folder, "z.glabels"), "wb") as z:
            z.write(f.read())
        first = os.path.join(folder, "a.pdf")
        second = os.path.join(folder, "b.pdf")
        run(["--design", plain, "-o", first], folder)
        r = run(["--design", os.path.join(folder, "z.glabels"), "-o", second], folder)
        check(r.returncode == 0 and open(first, "rb").read() == open(second, "rb").read(),
              "gzip project: status %d, %r" % (r.returncode, r.stderr))

        # Text: Hebrew and a combining accent drawn as text; a character no
        # face has reported with its record, object and line.
        write("words.csv", "w\nשלום עולם\nCafe\u0301\nx\U000E0000y\n")
        words_project = write("words.glabels", project_text(
            '<Object-text x="6pt" y="6pt" w="170pt" h="20pt"><Span font_family="Liberation Sans" '
            'font_size="12"><Field name="w"/></Span></Object-text>',
            '<Merge type="Text/Comma/Line1Keys" src="words.csv"/>'))
        r = run(["--design", words_project, "-o", out], folder)
        check(r.returncode == 1 and "line 4: object 1 (text), text line 1: no installed font has "
              "U+E0000" in r.stderr, "missing character: status %d, %r" % (r.returncode, r.stderr))
        text = subprocess.run(["pdftotext", out, "-"], capture_output=True, text=True).stdout
        check("שלום" in text and "עולם" in text and "Caf" in text and
              ("\u0301" in text or "é" in text),
              "shaped text: %r" % text)

        # The output as the simple layout treats it: a run in which no record
        # made a label keeps the old file, -o - writes to standard output, and
        # the data file is refused as the output.
        with open(out, "wb") as f:
            f.write(b"old")
        write("allbad.csv", "sku,n\nAB,1\nCD,2\n")
        all_bad = write("allbad.glabels", project_text(barcode("sku", "Code128C"),
                                                       '<Merge type="Text/Comma/Line1Keys" '
                                                       'src="allbad.csv"/>'))
        r = run(["--design", all_bad, "-o", out], folder)
        check(r.returncode == 1 and "no PDF written" in r.stderr and
              open(out, "rb").read() == b"old",
              "every record failing: status %d, %r" % (r.returncode, r.stderr))
        r = subprocess.run([LABELS, "--design", plain, "-o", "-"], capture_output=True, cwd=folder)
        check(r.returncode == 0 and r.stdout.startswith(b"%PDF-"),
              "-o -: status %d, %r" % (r.returncode, r.stderr))
        csv = os.path.join(folder, "data.csv")
        before = open(csv, "rb").read()
        r = run(["--design", plain, "--data", "./data.csv", "-o", csv], folder)
        check(r.returncode == 2 and "is the data file" in r.stderr and
              open(csv, "rb").read() == before,
              "output is the data: status %d, %r" % (r.returncode, r.stderr))

        # The simple layout's options are refused with a design.
        r = run(["--design", plain, "--sheet", "Avery 5160", "-o", out], folder)
        check(r.returncode == 2 and "--sheet cannot be used with --design" in r.stderr,
              "--sheet with --design: status %d, %r" % (r.returncode, r.stderr))

        # A small box: a warning, or a refusal with --min-module.
        small = write("small.glabels", project_text(barcode("sku", w=40)))
        r = run(["--design", small, "-o", out], folder)
        check(r.returncode == 0 and "warning" in r.stderr and "below 0.25 mm" in r.stderr,
              "small module: status %d, %r" % (r.returncode, r.stderr))
        r = run(["--design", small, "-o", out, "--min-module", "0.25mm"], folder)
        check(r.returncode == 1 and "line 2:" in r.stderr,
              "--min-module: status %d, %r" % (r.returncode, r.stderr))

        # --dpi: every bar edge on the dot grid, so a picture at that
        # resolution has no grey column inside the bars.
        offset = write("offset.glabels", project_text(barcode("sku", x=11, w=151)))
        for dpi, grey_expected in ((None, True), (300, False)):
            args = ["--design", offset, "-o", out] + (["--dpi", str(dpi)] if dpi else [])
            r = run(args, folder)
            if not check(r.returncode == 0, "--dpi: %r" % r.stderr):
                continue
            image = pages(out, folder, "dpi%s" % dpi)[0]
            rects, _ = project(offset)
            x, y, w, h = rects[0]
            row = image[int((y + 35) * DPI / 72), int(x * DPI / 72):int((x + w) * DPI / 72)]
            grey = int(((row > 40) & (row < 215)).sum())
            check((grey > 0) == grey_expected,
                  "--dpi %s: %d grey pixels across the bars" % (dpi, grey))


def main():
    compare_with_glabels("products", 6)
    compare_with_glabels("coasters", 5)
    compare_with_glabels("shipping", 3)
    # Bar codes turned a quarter, a half and three quarters.
    compare_with_glabels("turns", 2)
    # A CD label: a filled box over the hole and an ellipse over the disc's
    # edge (placed partly off the label), both clipped: the hole and the
    # corner outside the disc stay white.
    hole = 166.4
    compare_with_glabels("discs", 3, blank=[(hole, hole), (hole - 50, hole), (hole, hole + 50),
                                            (18, 18)])
    # Avery L6043 allows 3.175 mm (9 pt) of waste: gLabels clips to the disc
    # grown by it and to the hole shrunk by it. A black box over the hole and
    # a black ellipse over the disc's edge reach into both rings; the hole's
    # middle and the corner beyond the grown disc stay white. The outline is
    # the disc itself: at its lower edge, and white where the grown disc's
    # edge would be.
    diagonal = 0.5 ** 0.5
    compare_with_glabels("wastes", 3,
                         blank=[(hole, hole), (hole, hole - 45),
                                (hole - 180 * diagonal, hole - 180 * diagonal),
                                (hole, 2 * hole + 9)],
                         ink=[(hole, hole - 54), (hole + 54, hole),
                              (hole - 171 * diagonal, hole - 171 * diagonal)],
                         outline=[(hole, 2 * hole)])
    # A disc cut to a card (171 pt of a 216 pt disc) with 5 pt of waste: the
    # disc grows to 113 pt and its cut edges with it (to -3.96 pt); an
    # ellipse over the card's left side reaches past both, into the waste only.
    compare_with_glabels("cards", 3, blank=[(-6, 108), (5, 20)],
                         ink=[(-2, 108), (10, 30), (15, 108)])
    behaviour()
    for f in failures:
        print("FAIL:", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
