"""Code 128 font strings for the Strivane bar code faces.

The same encoder as the Tavimo window and tavimo-encode, through the C
library libtavimo128:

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
list in one call into the library and returns failures as Error values in
place of their results, so one bad item stops nothing.
"""

import codecs
import ctypes
import mmap
import os
from array import array
from collections import namedtuple
from itertools import accumulate

__all__ = ["Error", "Encoding", "BatchResult", "encode", "encode_many", "font_string",
           "human_readable", "face_name", "modes", "options", "special_names",
           "special_character", "version"]


class Error(ValueError):
    """Data, mode or options that cannot be encoded. status is the C status code."""

    def __init__(self, message, status=0):
        super().__init__(message)
        self.message = message
        self.status = status


Encoding = namedtuple("Encoding", "font_string human_readable sum checksum_value "
                                  "checksum_char mod10_digit")
# One item of encode_many(..., fields=True): the fields of Encoding and error,
# None when the item encoded, else its Error (and the other fields empty).
BatchResult = namedtuple("BatchResult", Encoding._fields + ("error",))

_MESSAGE_SIZE = 256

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


class _Result(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int),
                ("message", ctypes.c_char * _MESSAGE_SIZE),
                ("font_string_length", ctypes.c_size_t),
                ("human_readable_length", ctypes.c_size_t),
                ("sum", ctypes.c_int),
                ("checksum_value", ctypes.c_int),
                ("checksum_char", ctypes.c_ulong),
                ("mod10_digit", ctypes.c_char)]


class _BatchResult(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int),
                ("text", ctypes.c_size_t),
                ("text_length", ctypes.c_size_t),
                ("human_readable", ctypes.c_size_t),
                ("human_readable_length", ctypes.c_size_t),
                ("sum", ctypes.c_int),
                ("checksum_value", ctypes.c_int),
                ("checksum_char", ctypes.c_ulong),
                ("mod10_digit", ctypes.c_char)]


# The offsets of encode_many go to the library as one array of size_t.
_SIZE_T = "Q" if array("Q").itemsize == ctypes.sizeof(ctypes.c_size_t) else "L"


def _library_candidates():
    here = os.path.dirname(os.path.abspath(__file__))
    # A copy beside the module (the spreadsheet extension carries one), the
    # library the installation or the build recorded, then the loader's search.
    yield os.path.join(here, "libtavimo128.so.1")
    try:
        from . import _libpath
        yield _libpath.LIBRARY
    except ImportError:
        pass
    yield "libtavimo128.so.1"


def _load():
    errors = []
    for candidate in _library_candidates():
        if os.sep in candidate and not os.path.exists(candidate):
            continue
        try:
            lib = ctypes.CDLL(candidate)
            break
        except OSError as e:
            errors.append(str(e))
    else:
        raise ImportError("tavimo128: cannot load libtavimo128.so.1: " + "; ".join(errors))

    c_char_p, c_size_t, c_int, c_uint = ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_uint
    c_void_p, size_p = ctypes.c_void_p, ctypes.POINTER(ctypes.c_size_t)
    lib.tavimo128_encode.argtypes = [c_char_p, c_size_t, c_int, c_uint, c_void_p, c_size_t,
                                     c_void_p, c_size_t, ctypes.POINTER(_Result)]
    lib.tavimo128_encode.restype = c_int
    lib.tavimo128_encode_batch.argtypes = [c_char_p, c_void_p, c_size_t, c_int, c_uint, c_int,
                                           c_void_p, c_size_t, c_void_p, c_void_p, size_p, size_p,
                                           size_p]
    lib.tavimo128_encode_batch.restype = c_int
    lib.tavimo128_face_name.argtypes = [c_int, c_uint, ctypes.c_char, c_char_p, c_size_t]
    lib.tavimo128_face_name.restype = c_int
    lib.tavimo128_mode_from_name.argtypes = [c_char_p]
    lib.tavimo128_mode_from_name.restype = c_int
    lib.tavimo128_mode_name.argtypes = [c_int]
    lib.tavimo128_mode_name.restype = c_char_p
    lib.tavimo128_option_from_name.argtypes = [c_char_p]
    lib.tavimo128_option_from_name.restype = c_uint
    lib.tavimo128_option_name.argtypes = [c_size_t]
    lib.tavimo128_option_name.restype = c_char_p
    lib.tavimo128_special_count.argtypes = []
    lib.tavimo128_special_count.restype = c_size_t
    lib.tavimo128_special_name.argtypes = [c_size_t]
    lib.tavimo128_special_name.restype = c_char_p
    lib.tavimo128_special_character.argtypes = [c_int, c_char_p, c_char_p, c_size_t,
                                                ctypes.POINTER(_Result)]
    lib.tavimo128_special_character.restype = c_int
    lib.tavimo128_status_text.argtypes = [c_int]
    lib.tavimo128_status_text.restype = c_char_p
    lib.tavimo128_version.argtypes = []
    lib.tavimo128_version.restype = c_char_p
    return lib


_lib = _load()


def version():
    """The library's version, such as "7.3"."""
    return _lib.tavimo128_version().decode()


def _names(function):
    names = []
    while True:
        name = function(len(names))
        if name is None:
            return tuple(names)
        names.append(name.decode())


_MODES = _names(_lib.tavimo128_mode_name)
_OPTIONS = _names(_lib.tavimo128_option_name)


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
    value = _lib.tavimo128_mode_from_name(text.encode("utf-8", "replace"))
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
        flag = _lib.tavimo128_option_from_name(word.encode("utf-8", "replace"))
        if flag == 0:
            raise Error('Error, unknown option "%s" (use %s)' % (word, _OPTION_NAMES),
                        STATUS_ARGUMENT)
        flags |= flag
    return flags, height


def _data(data):
    """The UTF-8 bytes of data, which must be text."""
    if not isinstance(data, str):
        raise TypeError("tavimo128: data must be a str, not %s%s" % (
            type(data).__name__,
            " (decode it first)" if isinstance(data, (bytes, bytearray)) else ""))
    # Lone surrogates pass through and are refused by the library as invalid UTF-8.
    return data.encode("utf-8", "surrogatepass")


def _message(result):
    return result.message.decode("utf-8", "replace")


def encode(data, mode="B", options=""):
    """Encodes data (str) and returns an Encoding; raises Error on failure.

    The Encoding holds font_string, human_readable (the SCC-14, SSCC-18 and
    GS1-128 line, else the data), sum, checksum_value, checksum_char and
    mod10_digit (SCC-14 and SSCC-18, else ""). mode is one of {modes};
    options are {options}. Data that is not a str raises TypeError."""
    raw = _data(data)
    flags, _ = _options(options)
    mode_value = _mode(mode)
    result = _Result()
    font_size, hr_size = 4 * len(raw) + 64, len(raw) + 64
    for _ in range(2):
        font = ctypes.create_string_buffer(font_size)
        hr = ctypes.create_string_buffer(hr_size)
        status = _lib.tavimo128_encode(raw, len(raw), mode_value, flags, font, font_size, hr,
                                       hr_size, ctypes.byref(result))
        if status != STATUS_BUFFER_TOO_SMALL:
            break
        font_size = result.font_string_length + 1
        hr_size = result.human_readable_length + 1
    if status != STATUS_OK:
        raise Error(_message(result), status)
    digit = "" if result.mod10_digit in (b"", b"\x00") else result.mod10_digit.decode()
    # By length: the text under the bars may hold NUL characters (the shortest mode).
    return Encoding(font.raw[:result.font_string_length].decode(),
                    hr.raw[:result.human_readable_length].decode("utf-8", "surrogatepass"),
                    result.sum, result.checksum_value, chr(result.checksum_char), digit)


def _batch_input(items):
    """The items' UTF-8 bytes one after the other, and the array of their
    count + 1 offsets."""
    try:
        joined = "".join(items)
    except TypeError:
        for index, item in enumerate(items):
            if not isinstance(item, str):
                raise TypeError("tavimo128: item %d is a %s, not a str%s" % (
                    index, type(item).__name__,
                    " (decode it first)" if isinstance(item, (bytes, bytearray)) else ""))
        raise
    if joined.isascii():
        # One byte a character: the offsets are the lengths added up.
        return joined.encode("ascii"), array(_SIZE_T, accumulate(map(len, items), initial=0))
    raw = [item.encode("utf-8", "surrogatepass") for item in items]
    return b"".join(raw), array(_SIZE_T, accumulate(map(len, raw), initial=0))


def encode_many(items, mode="B", options="", fields=False):
    """Encodes every item of items (a list or any iterable of str) in one
    call into the C library, with the same mode and options as encode.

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
    count = len(items)
    if count == 0:
        return []
    data, offsets = _batch_input(items)
    # The text buffer is an anonymous memory map: the system hands out zeroed
    # pages as they are first written, so room the library never uses costs
    # nothing, and the text is decoded where it lies. Without fields, one
    # status byte an item is all that is needed beside the texts.
    result_size = ctypes.sizeof(_BatchResult)
    if fields:
        results = mmap.mmap(-1, count * result_size)
        results_address = ctypes.addressof(ctypes.c_char.from_buffer(results))
        statuses, statuses_address = None, None
    else:
        results, results_address = None, None
        statuses = bytearray(count)
        statuses_address = ctypes.addressof(ctypes.c_char.from_buffer(statuses))
    done, failed, used = ctypes.c_size_t(), ctypes.c_size_t(), ctypes.c_size_t()
    offsets_address, itemsize = offsets.buffer_info()[0], offsets.itemsize
    out = []
    first, failures = 0, 0
    # Room for font strings of two bytes a symbol and a few symbols more an
    # item; a batch that outgrows it goes on in a larger buffer.
    size = 2 * len(data) + (48 if fields else 16) * count + 4096
    while first < count:
        text = mmap.mmap(-1, size)
        text_address = ctypes.addressof(ctypes.c_char.from_buffer(text))
        status = _lib.tavimo128_encode_batch(
            data, offsets_address + first * itemsize, count - first, mode_value, flags,
            1 if fields else 0, text_address, size,
            results_address and results_address + first * result_size,
            statuses_address and statuses_address + first,
            ctypes.byref(done), ctypes.byref(failed), ctypes.byref(used))
        if status not in (STATUS_OK, STATUS_BUFFER_TOO_SMALL):
            raise Error(_lib.tavimo128_status_text(status).decode(), status)
        n = done.value
        with memoryview(text) as view:
            if fields:
                out.extend(_batch_fields(results, first, n, view))
            else:
                # One piece a item, the font string or the message, each
                # ended by a NUL (which neither holds).
                out.extend(_decode(view[:used.value])[0].split("\0")[:-1])
        failures += failed.value
        first += n
        size *= 2
    if failures and not fields:
        # The items that failed hold their message: make it their Error.
        for i, status in enumerate(statuses):
            if status != STATUS_OK:
                out[i] = Error(out[i], status)
    return out


_decode = codecs.utf_8_decode


def _batch_fields(results, first, count, text):
    """BatchResults of the items first ... first + count - 1, read by offset."""
    out = []
    size = ctypes.sizeof(_BatchResult)
    for i in range(first, first + count):
        r = _BatchResult.from_buffer(results, i * size)
        piece = _decode(text[r.text:r.text + r.text_length])[0]
        if r.status != STATUS_OK:
            out.append(BatchResult("", "", 0, 0, "", "", Error(piece, r.status)))
            continue
        hr = bytes(text[r.human_readable:r.human_readable + r.human_readable_length])
        digit = "" if r.mod10_digit in (b"", b"\x00") else r.mod10_digit.decode()
        out.append(BatchResult(piece, hr.decode("utf-8", "surrogatepass"), r.sum,
                               r.checksum_value, chr(r.checksum_char), digit, None))
    return out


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
    buffer = ctypes.create_string_buffer(32)
    status = _lib.tavimo128_face_name(_mode(mode), flags, letter.encode(), buffer, len(buffer))
    if status != STATUS_OK:
        raise Error(_lib.tavimo128_status_text(status).decode(), status)
    return buffer.value.decode()


_SPECIAL_NAMES = tuple(_lib.tavimo128_special_name(i).decode()
                      for i in range(_lib.tavimo128_special_count()))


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
    buffer = ctypes.create_string_buffer(8)
    result = _Result()
    status = _lib.tavimo128_special_character(_mode(mode), name.encode(), buffer,
                                              len(buffer), ctypes.byref(result))
    if status != STATUS_OK:
        raise Error(_message(result), status)
    return buffer.value.decode()


# The lists in the texts come from the library, so that they name every mode
# and option it has.
def _fill(text):
    return text.replace("{modes}", ", ".join(_MODES)).replace("{options}", ", ".join(_OPTIONS))


__doc__ = _fill(__doc__)
encode.__doc__ = _fill(encode.__doc__)
encode_many.__doc__ = _fill(encode_many.__doc__)
