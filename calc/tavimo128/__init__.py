"""Code 128 font strings for the Strivane bar code faces.

The same encoder as the Tavimo window, tavimo-encode and the C library
libtavimo128, compiled into the module (tavimo128._core):

    >>> import tavimo128
    >>> tavimo128.font_string("Bar Code", "B")
    '|BaräCode<~'
    >>> tavimo128.human_readable("1234567890123", "SCC14")
    ' (01) 1 23 45678 90123 1'
    >>> tavimo128.face_name("B", "human-readable", height="D")
    'StrivaneABhr d'
    >>> tavimo128.encode_many(["12", "123"], "C")
    ['}-/~', Error('Error, you must encode an even number of digits')]

Modes are the names tavimo-encode --mode takes, in any case (default B):

    {modes}

Options are words separated by blanks or commas:

    {options}

and height=A to height=F (the face's bar height); escapes reads {FNC1},
{Tab}, ... in the data.

Data is text (str); anything else, bytes and None included, raises
TypeError (decode bytes first, with the encoding they are in). Data the
encoder refuses raises tavimo128.Error, whose message is the one the window
shows (control characters written as U+0000 ... U+001F) and whose status is
the C library's code (the STATUS_ constants). encode_many encodes a whole
list in one call into the encoder, without holding the GIL, and returns failures as Error values in
place of their results, so one bad item stops nothing.
"""

from collections import namedtuple

from . import _core

__all__ = ["Error", "Encoding", "BatchResult", "encode", "encode_many", "font_string",
           "human_readable", "face_name", "modes", "options", "special_names",
           "special_character", "version", "__version__"]

#: The project's version, such as "7.3" (the same as version()).
__version__ = _core.version()


class Error(ValueError):
    """Data, mode or options that cannot be encoded. status is the C status code."""

    def __init__(self, message, status=0):
        super().__init__(message)
        self.message = message
        self.status = status


_EncodingFields = namedtuple("Encoding", "font_string human_readable sum checksum_value "
                                         "checksum_char mod10_digit")


class Encoding(_EncodingFields):
    """encode's result: a tuple of font_string, human_readable, sum,
    checksum_value, checksum_char and mod10_digit, and beside them warnings:
    the GS1 pairing rules the element string breaks, as a list of str ("AI
    (10) BATCH/LOT needs (01), ..."). They hold for all the bar codes on an
    item, so they warn and do not fail; the other modes have none."""

    warnings = ()

    def __new__(cls, font_string, human_readable, sum, checksum_value, checksum_char,
                mod10_digit, warnings=()):
        self = super().__new__(cls, font_string, human_readable, sum, checksum_value,
                               checksum_char, mod10_digit)
        self.warnings = list(warnings)
        return self


# One item of encode_many(..., fields=True): the fields of Encoding and error,
# None when the item encoded, else its Error (and the other fields empty).
BatchResult = namedtuple("BatchResult", Encoding._fields + ("error",))

# The C library's status codes (tavimo128.h); their values never change.
STATUS_OK = 0
STATUS_NO_DATA = 1
STATUS_ILLEGAL_CHARACTER = 2
STATUS_DIGITS_ONLY = 3
STATUS_ODD_DIGITS = 4
STATUS_SPLIT_PAIR = 5
STATUS_LENGTH = 6
STATUS_ESCAPE = 7
STATUS_DATA = 8
STATUS_INVALID_UTF8 = 9
STATUS_BUFFER_TOO_SMALL = 10
STATUS_ARGUMENT = 11
STATUS_INTERNAL = 12
STATUS_TOO_LONG = 13
STATUS_WRONG_CHECK_DIGIT = 14
STATUS_UNKNOWN_AI = 15
STATUS_GS1 = 16
__all__ += [name for name in list(globals()) if name.startswith("STATUS_")]


def version():
    """The library's version, such as "7.3"."""
    return _core.version()


_MODES = _core.modes()
_OPTIONS = _core.options()


def modes():
    """The mode names, in the library's order: ("A", "B", "C", "SCC14", ...)."""
    return _MODES


def options():
    """The option names the library knows: ("ucc-ean", "no-quotes", ...);
    height=A to height=F come beside them."""
    return _OPTIONS


def _mode(mode):
    if mode is None:
        mode = "B"
    if not isinstance(mode, str):
        raise TypeError("tavimo128: the mode must be a str, not %s" % type(mode).__name__)
    text = mode.strip() or "B"
    value = _core.mode_from_name(text.encode("utf-8", "replace").decode("utf-8"))
    if value < 0:
        raise Error('Error, unknown mode "%s" (use %s)' % (text, ", ".join(_MODES)),
                    STATUS_ARGUMENT)
    return value


_OPTION_NAMES = ", ".join(_OPTIONS) + ", height=A to F"


def _options(options):
    """The option flags and the height letter of an options text or list."""
    if options is None:
        words = []
    elif isinstance(options, str):
        words = options.replace(",", " ").replace(";", " ").split()
    elif isinstance(options, (bytes, bytearray)):
        raise TypeError("tavimo128: options must be a str or a list of str, not bytes")
    else:
        try:
            words = list(options)
        except TypeError:
            raise TypeError("tavimo128: options must be a str or a list of str, not %s"
                            % type(options).__name__) from None
        for word in words:
            if not isinstance(word, str):
                raise TypeError("tavimo128: options must be a str or a list of str, not %s"
                                % type(word).__name__)
    flags, height = 0, "d"
    for word in words:
        key, _, value = word.partition("=")
        if key.strip().lower() == "height":
            letter = value.strip().lower()
            if len(letter) != 1 or letter not in "abcdef":
                raise Error('Error, unknown height "%s" (use height=A to height=F)' % value,
                            STATUS_ARGUMENT)
            height = letter
            continue
        flag = _core.option_from_name(_utf8_text(word))
        if flag == 0:
            raise Error('Error, unknown option "%s" (use %s)' % (word, _OPTION_NAMES),
                        STATUS_ARGUMENT)
        flags |= flag
    return flags, height


def _utf8_text(text):
    """text as the C interface reads its names: lone surrogates replaced, and
    cut at a NUL."""
    return text.encode("utf-8", "replace").decode("utf-8").split("\0", 1)[0]


def _data(data):
    """data, which must be text."""
    if not isinstance(data, str):
        raise TypeError("tavimo128: data must be a str, not %s%s" % (
            type(data).__name__,
            " (decode it first)" if isinstance(data, (bytes, bytearray)) else ""))
    return data


def encode(data, mode="B", options=""):
    """Encodes data (str) and returns an Encoding; raises Error on failure.

    The Encoding holds font_string, human_readable (the SCC-14, SSCC-18 and
    GS1-128 line, else the data), sum, checksum_value, checksum_char and
    mod10_digit (SCC-14 and SSCC-18, else ""), and the attribute warnings
    (the GS1 pairing rules the data breaks, a list of str). mode is one of
    {modes}; options are {options}. Data that is not a str raises
    TypeError."""
    data = _data(data)
    flags, _ = _options(options)
    result = _core.encode(data, _mode(mode), flags)
    if len(result) == 2:
        raise Error(*result)
    return Encoding(*result)


def encode_many(items, mode="B", options="", fields=False):
    """Encodes every item of items (a list or any iterable of str) in one
    call into the encoder, with the same mode and options as encode; the
    encoding runs without holding the GIL.

    Returns a list in the items' order. Without fields: each item's font
    string, or for an item that cannot be encoded its Error (as a value, not
    raised). With fields=True: a BatchResult per item, the fields of encode's
    Encoding and error (None, or the item's Error). An item that is not a
    str raises TypeError; an unknown mode or option raises Error.

    Modes: {modes}
    Options: {options}, height=A to F"""
    if isinstance(items, (str, bytes, bytearray)):
        raise TypeError("tavimo128: encode_many takes a list of items, not one %s"
                        % type(items).__name__)
    if not isinstance(items, (list, tuple)):
        items = list(items)
    flags, _ = _options(options)
    mode_value = _mode(mode)
    return _core.encode_many(items, mode_value, flags, bool(fields), Error, BatchResult)


def font_string(data, mode="B", options=""):
    """The font string of data: start, data, checksum and stop characters."""
    return encode(data, mode, options).font_string


def human_readable(data, mode="B", options=""):
    """The text under the bars: the SCC-14, SSCC-18 and GS1-128 line, else the data."""
    return encode(data, mode, options).human_readable


def face_name(mode="B", options="", height=None):
    """The face to set the font string in, such as "StrivaneABhr d"."""
    flags, letter = _options(options)
    if height is not None:
        letter = str(height).strip().lower()
        if len(letter) != 1 or letter not in "abcdef":
            raise Error('Error, unknown height "%s" (use A to F)' % height, STATUS_ARGUMENT)
    status, name = _core.face_name(_mode(mode), flags, letter)
    if status != STATUS_OK:
        raise Error(_core.status_text(status), status)
    return name


_SPECIAL_NAMES = _core.special_names()


def special_names():
    """The items of the Insert list, in order: FNC1, FNC2, ..., Ctrl-Z."""
    return _SPECIAL_NAMES


def _visible(text):
    """text with its control characters written as U+0000 ... U+001F, as the
    library's messages show them."""
    return "".join("U+%04X" % ord(c) if ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0 else c
                   for c in text)


def special_character(name, mode="B"):
    """The character the Insert command adds for an item of the list in mode."""
    if not isinstance(name, str):
        raise TypeError("tavimo128: the name must be a str, not %s" % type(name).__name__)
    # Checked here, whole: the library reads the name as a C string, which a
    # NUL would end early ("Tab\0x" would be "Tab").
    if name not in _SPECIAL_NAMES:
        raise Error('Error, unknown special character "%s" (use one of special_names())'
                    % _visible(name), STATUS_ARGUMENT)
    status, text = _core.special_character(_mode(mode), name)
    if status != STATUS_OK:
        raise Error(text, status)
    return text


# The lists in the texts come from the library, so that they name every mode
# and option it has.
def _fill(text):
    return text.replace("{modes}", ", ".join(_MODES)).replace("{options}", ", ".join(_OPTIONS))


__doc__ = _fill(__doc__)
encode.__doc__ = _fill(encode.__doc__)
encode_many.__doc__ = _fill(encode_many.__doc__)
