# Calc functions TAVIMO128, TAVIMO128HR and TAVIMO128FACE: the Tavimo
# encoder, through the Python module tavimo128, in the spreadsheet.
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


def cell_text(value):
    """The text of an argument: Calc passes text as str, a number or an
    empty cell as float, an omitted argument as None and a range as rows of
    values."""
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
        # Order numbers are whole numbers: 12345 rather than 12345.0.
        if value.is_integer() and abs(value) < 1e18:
            return str(int(value))
        return repr(value)
    return str(value)


def evaluate(function, data, mode, options):
    try:
        text = cell_text(data)
        if text == "":
            return ""
        import tavimo128  # here, so that a missing library shows in the cell
        return function(tavimo128, text, cell_text(mode), cell_text(options))
    except Exception as e:  # every failure becomes the cell's text
        return getattr(e, "message", None) or str(e) or type(e).__name__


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


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(Tavimo128AddIn, IMPLEMENTATION_NAME, SERVICE_NAMES)
