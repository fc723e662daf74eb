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

Modes are the names tavimo-encode --mode takes (A, B, C, SCC14, SSCC18, AUTO),
in any case. Options are words separated by blanks or commas: ucc-ean,
no-quotes, human-readable, escapes (read {FNC1}, {Tab}, ... in the data),
complete-check-digit and gs1-unchecked (GS1) and height=A to height=F (the
face's bar height). Data the encoder refuses raises
tavimo128.Error, whose message is the one the window shows.
"""

import ctypes
import os
from collections import namedtuple

__all__ = ["Error", "Encoding", "encode", "font_string", "human_readable", "face_name",
           "modes", "special_names", "special_character", "version"]


class Error(ValueError):
    """Data, mode or options that cannot be encoded. status is the C status code."""

    def __init__(self, message, status=0):
        super().__init__(message)
        self.message = message
        self.status = status


Encoding = namedtuple("Encoding", "font_string human_readable sum checksum_value "
                                  "checksum_char mod10_digit")

_MESSAGE_SIZE = 256
_OK = 0
_BUFFER_TOO_SMALL = 10


class _Result(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int),
                ("message", ctypes.c_char * _MESSAGE_SIZE),
                ("font_string_length", ctypes.c_size_t),
                ("human_readable_length", ctypes.c_size_t),
                ("sum", ctypes.c_int),
                ("checksum_value", ctypes.c_int),
                ("checksum_char", ctypes.c_ulong),
                ("mod10_digit", ctypes.c_char)]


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
    lib.tavimo128_encode.argtypes = [c_char_p, c_size_t, c_int, c_uint, ctypes.c_void_p, c_size_t,
                                     ctypes.c_void_p, c_size_t, ctypes.POINTER(_Result)]
    lib.tavimo128_encode.restype = c_int
    lib.tavimo128_face_name.argtypes = [c_int, c_uint, ctypes.c_char, ctypes.c_char_p, c_size_t]
    lib.tavimo128_face_name.restype = c_int
    lib.tavimo128_mode_from_name.argtypes = [c_char_p]
    lib.tavimo128_mode_from_name.restype = c_int
    lib.tavimo128_mode_name.argtypes = [c_int]
    lib.tavimo128_mode_name.restype = c_char_p
    lib.tavimo128_option_from_name.argtypes = [c_char_p]
    lib.tavimo128_option_from_name.restype = c_uint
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


def modes():
    """The mode names, in the library's order: ("A", "B", "C", "SCC14", ...)."""
    names = []
    while True:
        name = _lib.tavimo128_mode_name(len(names))
        if name is None:
            return tuple(names)
        names.append(name.decode())


def _mode(mode):
    text = "B" if mode is None or str(mode).strip() == "" else str(mode).strip()
    value = _lib.tavimo128_mode_from_name(text.encode())
    if value < 0:
        raise Error('Error, unknown mode "%s" (use %s)' % (text, ", ".join(modes())))
    return value


_OPTION_NAMES = ("ucc-ean, no-quotes, human-readable, escapes, complete-check-digit, "
                 "gs1-unchecked, height=A to F")


def _options(options):
    """The option flags and the height letter of an options text or list."""
    if options is None:
        words = []
    elif isinstance(options, str):
        words = options.replace(",", " ").replace(";", " ").split()
    else:
        words = [str(w) for w in options]
    flags, height = 0, "d"
    for word in words:
        key, _, value = word.partition("=")
        if key.strip().lower() == "height":
            letter = value.strip().lower()
            if len(letter) != 1 or letter not in "abcdef":
                raise Error('Error, unknown height "%s" (use height=A to height=F)' % value)
            height = letter
            continue
        flag = _lib.tavimo128_option_from_name(word.encode())
        if flag == 0:
            raise Error('Error, unknown option "%s" (use %s)' % (word, _OPTION_NAMES))
        flags |= flag
    return flags, height


def _message(result):
    return result.message.decode("utf-8", "replace")


def encode(data, mode="B", options=""):
    """Encodes data (str) and returns an Encoding; raises Error on failure."""
    raw = str(data).encode("utf-8", "surrogatepass")
    flags, _ = _options(options)
    mode_value = _mode(mode)
    result = _Result()
    font_size, hr_size = 4 * len(raw) + 64, len(raw) + 64
    for _ in range(2):
        font = ctypes.create_string_buffer(font_size)
        hr = ctypes.create_string_buffer(hr_size)
        status = _lib.tavimo128_encode(raw, len(raw), mode_value, flags, font, font_size, hr,
                                       hr_size, ctypes.byref(result))
        if status != _BUFFER_TOO_SMALL:
            break
        font_size = result.font_string_length + 1
        hr_size = result.human_readable_length + 1
    if status != _OK:
        raise Error(_message(result), status)
    digit = "" if result.mod10_digit in (b"", b"\x00") else result.mod10_digit.decode()
    return Encoding(font.value.decode(), hr.value.decode("utf-8", "surrogatepass"), result.sum,
                    result.checksum_value, chr(result.checksum_char), digit)


def font_string(data, mode="B", options=""):
    """The font string of data: start, data, checksum and stop characters."""
    return encode(data, mode, options).font_string


def human_readable(data, mode="B", options=""):
    """The text under the bars: the SCC-14 and SSCC-18 line, else the data."""
    return encode(data, mode, options).human_readable


def face_name(mode="B", options="", height=None):
    """The face to set the font string in, such as "StrivaneABhr d"."""
    flags, letter = _options(options)
    if height is not None:
        letter = str(height).strip().lower()
        if len(letter) != 1 or letter not in "abcdef":
            raise Error('Error, unknown height "%s" (use A to F)' % height)
    buffer = ctypes.create_string_buffer(32)
    status = _lib.tavimo128_face_name(_mode(mode), flags, letter.encode(), buffer, len(buffer))
    if status != _OK:
        raise Error(_lib.tavimo128_status_text(status).decode(), status)
    return buffer.value.decode()


def special_names():
    """The items of the Insert list, in order: FNC1, FNC2, ..., Ctrl-Z."""
    return tuple(_lib.tavimo128_special_name(i).decode()
                 for i in range(_lib.tavimo128_special_count()))


def special_character(name, mode="B"):
    """The character the Insert command adds for an item of the list in mode."""
    buffer = ctypes.create_string_buffer(8)
    result = _Result()
    status = _lib.tavimo128_special_character(_mode(mode), str(name).encode(), buffer,
                                              len(buffer), ctypes.byref(result))
    if status != _OK:
        raise Error(_message(result), status)
    return buffer.value.decode()
