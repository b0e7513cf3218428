# Types of the package orvel, for mypy and editors.
import os
from collections.abc import Iterable, Sequence
from typing import Literal, NamedTuple

__version__: str
__all__ = [
    "Codes",
    "ConversionError",
    "Import",
    "ImportReport",
    "Result",
    "__version__",
    "codes",
    "convert",
    "convert_many",
    "pack",
    "pack_many",
    "read_designations",
    "unpack",
    "unpack_many",
    "write_table",
]

Mode = Literal["auto", "pack", "unpack"]
Lang = Literal["de", "en"]
ReadAs = Literal["json", "xml", "obs80", "table", "text", "mpcorb"]
# The values of a column: str, and None, NaN or pandas.NA where a value is missing; anything else raises TypeError.
Values = Iterable[object]

class Result(NamedTuple):
    """One converted value: the six fields of a result row."""

    input: str
    status: str
    direction: str
    object_type: str
    output: str
    note: str

class ConversionError(ValueError):
    """A value that does not convert; result holds its Result, the other attributes its codes."""

    result: Result
    message_code: str
    reason_codes: tuple[str, ...]
    note_codes: tuple[str, ...]

class Codes(NamedTuple):
    """The codes of a conversion: its message's, its reasons' and its notes'."""

    message: str
    reasons: tuple[str, ...]
    notes: tuple[str, ...]

class ImportReport:
    """What an import found."""

    @property
    def source_name(self) -> str: ...
    @property
    def format_key(self) -> str: ...
    @property
    def rows_read(self) -> int: ...
    @property
    def candidates_found(self) -> int: ...
    @property
    def recognized_count(self) -> int: ...
    @property
    def duplicates_removed(self) -> int: ...
    @property
    def rejected_count(self) -> int: ...
    @property
    def rejected_examples(self) -> list[str]: ...
    def format_name(self, lang: Lang = "de") -> str: ...
    def summary(self, lang: Lang = "de") -> str: ...

class Import:
    """The designations a file gave, and its report."""

    @property
    def designations(self) -> list[str]: ...
    @property
    def report(self) -> ImportReport: ...
    @property
    def summary(self) -> str: ...

def convert(values: Values, mode: Mode = "auto", extended: bool = False, lang: Lang = "de") -> list[Result]: ...
def pack_many(values: Values, *, extended: bool = False) -> list[str | None]: ...
def unpack_many(values: Values, *, extended: bool = False) -> list[str | None]: ...
def convert_many(values: Values, mode: Mode = "auto", *, extended: bool = False) -> list[str | None]: ...
def codes(text: str, mode: Mode = "auto", extended: bool = False) -> Codes: ...
def pack(text: str, *, extended: bool = False, lang: Lang = "en") -> str: ...
def unpack(text: str, *, extended: bool = False, lang: Lang = "en") -> str: ...
def read_designations(
    path: str | os.PathLike[str], lang: Lang = "de", read_as: ReadAs | None = None, extended: bool = False
) -> Import: ...
def write_table(path: str | os.PathLike[str], results: Iterable[Sequence[str]], lang: Lang = "de") -> None: ...
