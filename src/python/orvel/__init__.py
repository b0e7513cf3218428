"""Pack and unpack Minor Planet Center (MPC) designations.

    >>> import orvel
    >>> orvel.pack("2007 TA418")
    'K07Tf8A'
    >>> orvel.unpack_many(["K07Tf8A", "00001", None, "Ceres"])
    ['2007 TA418', '1', None, None]
    >>> [r.output for r in orvel.convert(["K07Tf8A", "00001"])]
    ['2007 TA418', '1']

convert() gives one Result (a named tuple) per value; pack_many(), unpack_many() and convert_many() give the
converted texts, None where a value does not convert; pack() and unpack() give the text of one value or raise
ConversionError. Every function over many values takes any iterable of str by position (a list, a NumPy
array, a pandas Series whatever its index, a generator) and converts without the interpreter lock.
read_designations() imports a file (plain or .gz/.bz2/.xz/.zst) and write_table() writes results as TXT, CSV,
JSON, XML, ODS or XLS by the file's extension.

When pandas is imported, a Series has the accessor .orvel: series.orvel.pack(), .unpack() and
.convert_many() give Series, series.orvel.convert() a DataFrame with the six columns of Result, each with the
Series' index.
"""

import sys as _sys

from ._orvel import (
    Codes,
    ConversionError,
    Import,
    ImportReport,
    Result,
    __version__,
    _convert_into,
    codes,
    convert,
    convert_many,
    pack,
    pack_many,
    read_designations,
    unpack,
    unpack_many,
    write_table,
)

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


def _register_pandas_accessor(pandas):
    """Registers Series.orvel with pandas."""

    @pandas.api.extensions.register_series_accessor("orvel")
    class OrvelAccessor:
        """Designation conversions of a Series of str, by position; every result keeps the Series' index."""

        def __init__(self, series):
            self._series = series

        def _texts(self, texts):
            return pandas.Series(texts, index=self._series.index, name=self._series.name, dtype=object)

        def pack(self, *, extended=False):
            """The packed form of each value (None where it does not pack or is missing) as a Series."""
            return self._texts(pack_many(self._series, extended=extended))

        def unpack(self, *, extended=False):
            """The unpacked form of each value (None where it does not unpack or is missing) as a Series."""
            return self._texts(unpack_many(self._series, extended=extended))

        def convert_many(self, mode="auto", *, extended=False):
            """The converted form of each value (None where it does not convert) as a Series."""
            return self._texts(convert_many(self._series, mode, extended=extended))

        def convert(self, mode="auto", *, extended=False, lang="de"):
            """The Results of convert() as a DataFrame: the columns input, status, direction, object_type,
            output and note, the Series' index."""
            import numpy

            # Made column by column, without a Result per row.
            columns = [numpy.empty(len(self._series), dtype=object) for _ in Result._fields]
            _convert_into(self._series, columns, mode, extended, lang)
            return pandas.DataFrame(dict(zip(Result._fields, columns)), index=self._series.index, copy=False)

    return OrvelAccessor


class _PandasWatch:
    """Registers the accessor when pandas is imported after orvel, so that orvel never imports pandas itself."""

    def find_spec(self, name, path=None, target=None):
        if name != "pandas":
            return None
        _sys.meta_path.remove(self)
        import importlib.util

        module_spec = importlib.util.find_spec(name)
        if module_spec is None or module_spec.loader is None:
            return module_spec
        execute = module_spec.loader.exec_module

        def exec_module(module):
            execute(module)
            _register_pandas_accessor(module)

        module_spec.loader.exec_module = exec_module
        return module_spec


if "pandas" in _sys.modules:
    _register_pandas_accessor(_sys.modules["pandas"])
else:
    _sys.meta_path.insert(0, _PandasWatch())
