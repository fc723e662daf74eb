"""The Calc functions in real LibreOffice: the extension is added with unopkg to
a temporary user profile, a headless soffice fills a spreadsheet with a column
of data and the functions, recalculates it and saves it as CSV, and every cell
of the CSV must equal what tavimo-encode gives for the same item.

    calc_test.py OXT TAVIMO_ENCODE
"""
import csv
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

OXT, ENCODE = sys.argv[1], sys.argv[2]


class Formula(str):
    """A data cell computed by a formula, and the text the cell shows."""

    def __new__(cls, formula, shown):
        self = super().__new__(cls, formula)
        self.shown = shown
        return self

SOFFICE = shutil.which("soffice") or "/usr/bin/soffice"
UNOPKG = shutil.which("unopkg") or "/usr/bin/unopkg"

# Rows: data (str, a number typed into the cell, or a Formula), mode, options,
# the tavimo-encode options of the same item, and the face TAVIMO128FACE names.
# TAVIMO128WARNINGS beside them gives tavimo-encode's warnings.
ROWS = [
    ("Bar Code", "B", "", [], "StrivaneAB d"),
    ("Bar Code", "A", "human-readable height=B", [], "StrivaneABhr b"),
    ("12", "b", "ucc-ean", ["--ucc-ean"], "StrivaneAB d"),
    ("A\"x", "B", "no-quotes", ["--no-quotes"], "StrivaneAB d"),
    (12345678, "AUTO", "height=E", [], "StrivaneC e"),
    ("123456", "C", "human-readable", [], "StrivaneChr d"),
    (1234567890123, "SCC14", "human-readable height=F", [], "StrivaneC f"),
    ("01234567890123456", "SSCC18", "", [], "StrivaneC d"),
    ("{FNC1}0112345678901231", "C", "escapes", ["--escapes"], "StrivaneC d"),
    ("PART{Tab}42", "A", "escapes", ["--escapes"], "StrivaneAB d"),
    ("Größe", "B", "", [], "StrivaneAB d"),
    ("0", "B", "", [], "StrivaneAB d"),
    ("(01)09501101530003(17)250101(10)ABC123", "GS1", "", [], "StrivaneC d"),
    ("(00)00614141123456789", "gs1", "complete-check-digit", ["--complete-check-digit"],
     "StrivaneC d"),
    ("Lot 12345678 ok", "SHORTEST", "height=A", [], "StrivaneC a"),
    ("(7777)AB(10)1", "GS1", "gs1-unchecked", ["--gs1-unchecked"], "StrivaneC d"),
    # Errors: the cell shows the message tavimo-encode reports.
    ("123", "C", "", [], None),
    ("12a4", "C", "", [], None),
    ("123456789012", "SCC14", "", [], None),
    ("Bar€", "B", "", [], None),
    # Private-use characters are data the shortest mode cannot hold, never FNC1.
    ("\ue0010112345678901231", "SHORTEST", "", [], None),
    # A valid GTIN-13 in the 14 digits of (01) is never completed.
    ("(01)9501101530003", "GS1", "complete-check-digit", ["--complete-check-digit"], None),
    # Far above the longest bar code: refused as too long.
    ("x" * 20000, "B", "", [], None),
    # Numbers Calc holds exactly are encoded by their digits.
    (9007199254740991, "C", "", [], "StrivaneC d"),
    (12.5, "B", "", [], "StrivaneAB d"),
    # Fractions as the cell shows them in the General format: never the
    # float's noise, an exponent only where Calc writes one.
    (Formula("=0.1+0.2", "0.3"), "B", "", [], "StrivaneAB d"),
    (Formula("=1.1*3", "3.3"), "B", "", [], "StrivaneAB d"),
    (Formula("=0.00001", "0.00001"), "B", "", [], "StrivaneAB d"),
    (Formula("=1/3", "0.333333333333333"), "AUTO", "", [], "StrivaneC d"),
    (Formula("=1/7*1E-4", "1.42857142857143E-05"), "B", "", [], "StrivaneAB d"),
    (Formula("=1.5E-10", "1.5E-10"), "B", "", [], "StrivaneAB d"),
    (Formula("=1E14+0.5", "100000000000001"), "B", "", [], "StrivaneAB d"),
    # GS1 pairing warnings: encoded, and named by TAVIMO128WARNINGS.
    ("(10)ABC", "GS1", "", [], "StrivaneC d"),
    ("(10)ABC(21)X", "GS1", "", [], "StrivaneC d"),
]

# Numbers that Calc does not hold exactly, or fractions where digits are
# expected: every function of the row shows the message, never changed digits.
REFUSED = [
    (12345678901234567, "SSCC18", "Error, the number 12345678901234568 is too large for Calc to "
                                  "hold exactly; format the data column as text"),
    (2.0 ** 53, "B", "Error, the number 9007199254740992 is too large"),
    (-1e20, "AUTO", "Error, the number -100000000000000000000 is too large"),
    (12.5, "C", "Error, the number 12.5 is not a whole number; format the data column as text"),
    (1234567890123.5, "SCC14", "Error, the number 1234567890123.5 is not a whole number"),
]


def encoder_result(data, mode, extra):
    """tavimo-encode --json for one item: (font string, human-readable,
    warnings, error)."""
    out = subprocess.run([ENCODE, "--json", "--mode", mode, *extra, "--", data],
                         capture_output=True, text=True, timeout=30).stdout
    item = json.loads(out)
    return item["fontString"], item["humanReadable"], item.get("warnings") or [], item["error"]


def data_text(data):
    """The text of a row's data cell as the cell shows it."""
    if isinstance(data, Formula):
        return data.shown
    return data if isinstance(data, str) else str(data) if isinstance(data, int) else repr(data)


def expected_rows():
    rows = []
    for data, mode, options, extra, face in ROWS:
        text = data_text(data)
        font, hr, warnings, error = encoder_result(text, mode.upper(), extra)
        if error:
            rows.append([error, error, error, error])
        else:
            # The shipping codes' line; the other modes print the data itself.
            rows.append([font, hr if hr is not None else text, face, "; ".join(warnings)])
    return rows


def check_descriptions(context):
    """What the Function Wizard shows: each function with its description and
    the descriptions of its three arguments."""
    problems = []
    functions = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.sheet.FunctionDescriptions", context)
    found = {}
    for i in range(functions.getCount()):
        entry = {p.Name: p.Value for p in functions.getByIndex(i)}
        found[entry["Name"]] = entry
    for name in ("TAVIMO128", "TAVIMO128HR", "TAVIMO128FACE", "TAVIMO128WARNINGS"):
        entry = found.get(name)
        if entry is None:
            problems.append("the Function Wizard lacks %s" % name)
            continue
        if len(entry["Description"]) < 40:
            problems.append("%s: description %r" % (name, entry["Description"]))
        arguments = [(a.Name, a.Description, a.IsOptional) for a in entry["Arguments"]]
        if [a[0] for a in arguments] != ["Data", "Mode", "Options"] or not all(
                len(a[1]) > 20 for a in arguments):
            problems.append("%s: arguments %r" % (name, arguments))
    return problems


def run(cmd, timeout, **kw):
    return subprocess.run(cmd, timeout=timeout, capture_output=True, text=True, **kw)


def main():
    import uno
    from com.sun.star.beans import PropertyValue

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    scratch = tempfile.mkdtemp(prefix="tavimo-calc-")
    env_args = ["-env:UserInstallation=file://" + os.path.join(scratch, "profile")]
    layer = []
    if os.geteuid() == 0:
        # unopkg refuses to add for one user as root: add it to a shared layer
        # of its own in the scratch folder, which soffice then reads too.
        env_args.append("-env:UNO_SHARED_PACKAGES_CACHE=file://" + os.path.join(scratch, "shared"))
        layer = ["--shared"]
    office = None
    try:
        for _ in range(2):
            added = run([UNOPKG, "add", *layer, "--suppress-license", *env_args, OXT], 180)
            # unopkg itself has been seen to die by a signal (a segmentation
            # fault, once in many runs) before it read the extension: it is
            # started once more on a fresh profile. Any other failure stands.
            if added.returncode >= 0:
                break
            print("unopkg add died by signal %d; starting it once more" % -added.returncode)
            for folder in ("profile", "shared"):
                shutil.rmtree(os.path.join(scratch, folder), ignore_errors=True)
        if added.returncode != 0:
            sys.exit("unopkg add failed: %s%s" % (added.stdout, added.stderr))
        listed = run([UNOPKG, "list", *layer, *env_args], 120).stdout
        assert "org.tavimo.calc.tavimo128" in listed, listed

        pipe = "tavimo_calc_test_%d" % os.getpid()
        office = subprocess.Popen(
            [SOFFICE, *env_args, "--headless", "--invisible", "--norestore", "--nologo",
             "--nodefault", "--nolockcheck", "--accept=pipe,name=%s;urp;" % pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + 60
        while True:
            try:
                context = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                if time.monotonic() > deadline or office.poll() is not None:
                    raise
                time.sleep(0.5)
        desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context)
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                           (prop("Hidden", True),))
        wizard_problems = check_descriptions(context)
        sheet = doc.Sheets.getByIndex(0)
        for i, (data, mode, options, _, _) in enumerate(ROWS):
            row = i + 1
            if isinstance(data, Formula):
                sheet.getCellByPosition(0, i).FormulaLocal = data
            elif isinstance(data, str):
                sheet.getCellByPosition(0, i).setString(data)
            else:
                sheet.getCellByPosition(0, i).setValue(float(data))
            sheet.getCellByPosition(1, i).setString(mode)
            sheet.getCellByPosition(2, i).setString(options)
            # Typed as a user types them, with the names the function wizard shows.
            for col, name in ((3, "TAVIMO128"), (4, "TAVIMO128HR"), (5, "TAVIMO128FACE"),
                              (6, "TAVIMO128WARNINGS")):
                sheet.getCellByPosition(col, i).FormulaLocal = (
                    "=%s(A%d;B%d;C%d)" % (name, row, row, row))
        n = len(ROWS)
        # An empty data cell gives empty results; the example of the README.
        for col, name in ((3, "TAVIMO128"), (4, "TAVIMO128HR"), (5, "TAVIMO128FACE")):
            sheet.getCellByPosition(col, n).FormulaLocal = "=%s(A%d;B%d;C%d)" % (
                name, n + 1, n + 1, n + 1)
        sheet.getCellByPosition(3, n + 1).FormulaLocal = '=TAVIMO128("Bar Code"; "B")'
        sheet.getCellByPosition(3, n + 2).FormulaLocal = '=TAVIMO128("Bar Code")'
        sheet.getCellByPosition(3, n + 3).FormulaLocal = '=TAVIMO128("x"; "Q")'
        sheet.getCellByPosition(3, n + 4).FormulaLocal = '=TAVIMO128(A1:A2)'
        first_refused = n + 5
        for i, (number, mode, _) in enumerate(REFUSED):
            row = first_refused + i
            sheet.getCellByPosition(0, row).setValue(float(number))
            sheet.getCellByPosition(1, row).setString(mode)
            for col, name in ((3, "TAVIMO128"), (4, "TAVIMO128HR"), (5, "TAVIMO128FACE")):
                sheet.getCellByPosition(col, row).FormulaLocal = "=%s(A%d;B%d)" % (
                    name, row + 1, row + 1)
        doc.calculateAll()

        csv_path = os.path.join(scratch, "out.csv")
        # Comma, double quote, UTF-8, start at line 1.
        doc.storeToURL("file://" + csv_path, (
            prop("FilterName", "Text - txt - csv (StarCalc)"),
            prop("FilterOptions", "44,34,76,1")))
        doc.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes down with the office

        with open(csv_path, encoding="utf-8", newline="") as f:
            cells = list(csv.reader(f))
        failures = list(wizard_problems)
        for i, want in enumerate(expected_rows()):
            got = cells[i][3:7]
            # A formula's cell shows the text the functions encode.
            if isinstance(ROWS[i][0], Formula) and cells[i][0] != ROWS[i][0].shown:
                failures.append("row %d: the cell shows %r, not %r" % (
                    i + 1, cells[i][0], ROWS[i][0].shown))
            if got != want:
                failures.append("row %d %.80r: got %.200r, want %.200r" % (i + 1, ROWS[i][:3], got, want))

        def cell(row, col):
            return cells[row][col] if row < len(cells) and col < len(cells[row]) else ""

        for col in (3, 4, 5):
            if cell(n, col) != "":
                failures.append("empty data gives %r" % cell(n, col))
        for row in (n + 1, n + 2):
            if cell(row, 3) != "|BaräCode<~":
                failures.append("=TAVIMO128(\"Bar Code\"...) gives %r" % cell(row, 3))
        if not cell(n + 3, 3).startswith('Error, unknown mode "Q"'):
            failures.append("unknown mode gives %r" % cell(n + 3, 3))
        if cell(n + 4, 3) != "Error, give one cell, not a range":
            failures.append("a range gives %r" % cell(n + 4, 3))
        for i, (number, mode, message) in enumerate(REFUSED):
            for col in (3, 4, 5):
                if not cell(first_refused + i, col).startswith(message):
                    failures.append("%r in %s gives %r" % (number, mode, cell(first_refused + i, col)))
        for i, (data, mode, _, _, _) in enumerate(ROWS):
            if isinstance(data, str) and len(data) > 10000:
                if not all(c.startswith("Error") for c in cells[i][3:6]):
                    failures.append("data of %d characters gives %r" % (len(data), cells[i][3][:40]))
        if failures:
            sys.exit("\n".join(failures))
        print("%d rows checked" % len(ROWS))
    finally:
        if office is not None:
            try:
                office.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(office.pid, signal.SIGKILL)
                office.wait(timeout=10)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
