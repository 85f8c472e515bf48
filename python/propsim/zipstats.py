"""ZIP-area statistics through libzipstats' census_lookup."""

import ctypes
from numbers import Integral

from ._fields import AREA_STATISTICS
from ._library import load_library

NOT_AVAILABLE = -99999.0  # a missing statistic, as the library writes it

OUTPUT_NAMES = tuple(name for name, *_ in AREA_STATISTICS)

_library = None


def _zipstats():
    global _library
    if _library is None:
        library = load_library("zipstats", "ZIPSTATS_LIBRARY")
        library.census_lookup.argtypes = [ctypes.c_int] + [ctypes.POINTER(ctypes.c_double)] * (len(OUTPUT_NAMES) + 1)
        library.census_lookup.restype = ctypes.c_double
        _library = library
    return _library


def _code_number(zip_code):
    if isinstance(zip_code, str):
        if not (1 <= len(zip_code) <= 5 and zip_code.isascii() and zip_code.isdigit()):
            raise ValueError(f"{zip_code!r} is not a ZIP code: a ZIP code is 1 to 5 digits")
        return int(zip_code)
    if isinstance(zip_code, Integral) and not isinstance(zip_code, bool) and 0 <= zip_code <= 99999:
        return int(zip_code)
    raise ValueError(f"{zip_code!r} is not a ZIP code: give 1 to 5 digits, or a number from 0 to 99999")


def lookup(zip_code):
    """The thirteen statistics of a ZIP area by output name, None where missing.

    zip_code: a string of 1 to 5 digits ("00601", leading zeros allowed) or an
        int from 0 to 99999. A code not in the table gives None for all
        thirteen (as does an area of the table that lacks every statistic).
    Raises ValueError for anything else.
    """
    number = _code_number(zip_code)
    values = [ctypes.c_double() for _ in range(len(OUTPUT_NAMES) + 1)]
    _zipstats().census_lookup(number, *[ctypes.byref(v) for v in values])
    return {name: (None if v.value == NOT_AVAILABLE else v.value) for name, v in zip(OUTPUT_NAMES, values)}
