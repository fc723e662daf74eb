# Type hints of the package tavimo128 (the module's docstrings say more).
from typing import Iterable, List, NamedTuple, Optional, Sequence, Tuple, Union, overload, Literal

__version__: str

STATUS_OK: int
STATUS_NO_DATA: int
STATUS_ILLEGAL_CHARACTER: int
STATUS_DIGITS_ONLY: int
STATUS_ODD_DIGITS: int
STATUS_SPLIT_PAIR: int
STATUS_LENGTH: int
STATUS_ESCAPE: int
STATUS_DATA: int
STATUS_INVALID_UTF8: int
STATUS_BUFFER_TOO_SMALL: int
STATUS_ARGUMENT: int
STATUS_INTERNAL: int
STATUS_TOO_LONG: int
STATUS_WRONG_CHECK_DIGIT: int
STATUS_UNKNOWN_AI: int
STATUS_GS1: int

class Error(ValueError):
    message: str
    status: int
    def __init__(self, message: str, status: int = ...) -> None: ...

class Encoding(NamedTuple):
    font_string: str
    human_readable: str
    sum: int
    checksum_value: int
    checksum_char: str
    mod10_digit: str
    # Not a field of the tuple: the GS1 pairing warnings.
    @property
    def warnings(self) -> List[str]: ...

class BatchResult(NamedTuple):
    font_string: str
    human_readable: str
    sum: int
    checksum_value: int
    checksum_char: str
    mod10_digit: str
    error: Optional[Error]

Options = Union[str, Iterable[str], None]

def version() -> str: ...
def modes() -> Tuple[str, ...]: ...
def options() -> Tuple[str, ...]: ...
def special_names() -> Tuple[str, ...]: ...
def encode(data: str, mode: Optional[str] = ..., options: Options = ...) -> Encoding: ...
@overload
def encode_many(items: Iterable[str], mode: Optional[str] = ..., options: Options = ...,
                fields: Literal[False] = ...) -> List[Union[str, Error]]: ...
@overload
def encode_many(items: Iterable[str], mode: Optional[str] = ..., options: Options = ...,
                *, fields: Literal[True]) -> List[BatchResult]: ...
@overload
def encode_many(items: Iterable[str], mode: Optional[str], options: Options,
                fields: Literal[True]) -> List[BatchResult]: ...
def font_string(data: str, mode: Optional[str] = ..., options: Options = ...) -> str: ...
def human_readable(data: str, mode: Optional[str] = ..., options: Options = ...) -> str: ...
def face_name(mode: Optional[str] = ..., options: Options = ...,
              height: Optional[str] = ...) -> str: ...
def special_character(name: str, mode: Optional[str] = ...) -> str: ...
