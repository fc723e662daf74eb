# Calc functions TAVIMO128, TAVIMO128HR, TAVIMO128FACE and TAVIMO128WARNINGS:
# the Tavimo encoder, through the Python module tavimo128, in the spreadsheet.
#
# A function never raises into Calc: a failure is returned as its message,
# which then shows in the cell. An empty data cell gives an empty result.
import unohelper

try:
    from org.tavimo.calc import XTavimo128
except ImportError:
    # unopkg loads this file to register it before the extension's type
    # library is live; registration needs only the names below.
    XTavimo128 = object

IMPLEMENTATION_NAME = "org.tavimo.calc.Tavimo128"
SERVICE_NAMES = ("com.sun.star.sheet.AddIn",)


# Calc holds numbers as doubles: whole numbers from 2^53 on are no longer
# held exactly (12345678901234567 becomes 12345678901234568).
_EXACT_LIMIT = 2 ** 53

# The modes whose data is digits only: a fraction there is no data at all.
_DIGIT_MODES = ("C", "SCC14", "SSCC18")


def _mode_key(mode):
    return "".join(c for c in str(mode) if c not in "-_/ ").upper()


def cell_text(value, digits=False):
    """The text of an argument: Calc passes text as str, a number or an
    empty cell as float, an omitted argument as None and a range as rows of
    values. A number that Calc cannot hold exactly, or a fraction where
    digits are expected (digits=True), is refused: its digits would be
    wrong."""
    if isinstance(value, tuple):
        if len(value) == 1 and isinstance(value[0], tuple) and len(value[0]) == 1:
            value = value[0][0]
        else:
            raise ValueError("Error, give one cell, not a range")
    if value is None:
        return ""
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, float):
        # Calc passes an empty cell as the number 0, so 0 counts as empty;
        # the text 0 (typed as '0) is data.
        if value == 0:
            return ""
        if value.is_integer() and abs(value) >= _EXACT_LIMIT:
            raise ValueError(
                "Error, the number %d is too large for Calc to hold exactly; format the data "
                "column as text and type the data again" % int(value))
        # Order numbers are whole numbers: 12345 rather than 12345.0.
        if value.is_integer():
            return str(int(value))
        if digits:
            raise ValueError(
                "Error, the number %s is not a whole number; format the data column as text "
                "and type the digits again" % general_number(value))
        return general_number(value)
    return str(value)


def general_number(value):
    """A fraction as a cell in the General format shows it: rounded to 15
    significant digits, so that 0.1+0.2 is 0.3 and not 0.30000000000000004,
    and written with an exponent only where Calc writes one: from 1E+015 up,
    below 1E-09, and from 1E-05 down when the digits would reach past the
    16th decimal place (1.42857142857143E-05, but 0.0000012345678901)."""
    from decimal import Decimal, ROUND_HALF_UP
    sign = "-" if value < 0 else ""
    # The exact binary value rounded half up, as Calc rounds it.
    exact = Decimal(abs(value))
    e = exact.adjusted()
    mantissa = exact.scaleb(-e).quantize(Decimal("1.00000000000000"), rounding=ROUND_HALF_UP)
    if mantissa >= 10:
        mantissa, e = mantissa / 10, e + 1
    digits = str(mantissa).replace(".", "").rstrip("0") or "0"
    if abs(value) >= 1e15 or e <= -10 or (e <= -5 and -e - 1 + len(digits) > 16):
        text = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        return sign + text + ("E+%03d" % e if e >= 0 else "E-%02d" % -e)
    if e >= 0:
        whole = digits[:e + 1].ljust(e + 1, "0")
        fraction = digits[e + 1:]
    else:
        whole = "0"
        fraction = "0" * (-e - 1) + digits
    return sign + whole + ("." + fraction if fraction else "")


def evaluate(function, data, mode, options):
    try:
        mode_text = cell_text(mode)
        text = cell_text(data, digits=_mode_key(mode_text) in _DIGIT_MODES)
        if text == "":
            return ""
        import tavimo128  # here, so that a missing library shows in the cell
        return function(tavimo128, text, mode_text, cell_text(options))
    except Exception as e:  # every failure becomes the cell's text
        return getattr(e, "message", None) or str(e) or type(e).__name__


def warnings_text(module, data, mode, options):
    """The warnings of data that encodes, separated by "; " (a warning holds
    none), or "" when there are none; data that does not encode raises."""
    return "; ".join(module.encode(data, mode, options).warnings)


class Tavimo128AddIn(unohelper.Base, XTavimo128):
    def __init__(self, context):
        self.context = context

    def tavimo128(self, data, mode, options):
        return evaluate(lambda t, d, m, o: t.font_string(d, m, o), data, mode, options)

    def tavimo128hr(self, data, mode, options):
        return evaluate(lambda t, d, m, o: t.human_readable(d, m, o), data, mode, options)

    def tavimo128face(self, data, mode, options):
        # The data must encode: a face for a bar code that cannot be made
        # would only hide the error.
        def face(t, d, m, o):
            t.encode(d, m, o)
            return t.face_name(m, o)
        return evaluate(face, data, mode, options)

    def tavimo128warnings(self, data, mode, options):
        # The GS1 pairing rules the element string breaks: they hold for all
        # the bar codes on an item, so TAVIMO128 encodes and this names them.
        return evaluate(warnings_text, data, mode, options)


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(Tavimo128AddIn, IMPLEMENTATION_NAME, SERVICE_NAMES)
