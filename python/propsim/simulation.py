"""Simulations through libpropsim's seeded entry, propsim_simulate."""

import array
import ctypes
import difflib
import math
from dataclasses import dataclass
from numbers import Integral, Real

from ._fields import FIELDS, MEASURE_TABLE
from ._library import ABI_MAJOR, load_library

YEAR_COUNT = 30
TRIAL_COUNT = 10000
BIN_COUNT = 24
PERCENTILE_COUNT = 99
NO_SOLUTION = -100000000.0001  # a trial without a result; compare by equality

# The measures and the inputs, from the library's own list of them.
MEASURES = {name: number for number, name, *_ in MEASURE_TABLE}
_MEASURE_NUMBERS = range(MEASURE_TABLE[0][0], MEASURE_TABLE[-1][0] + 1)
_MEASURE_RANGE = f"{_MEASURE_NUMBERS.start} to {_MEASURE_NUMBERS.stop - 1}"

# The inputs, by the parameter names of tester2, in propsim_scenario's order;
# the measure is simulate's argument.
SERIES_FIELDS = tuple(name for name, kind, *_ in FIELDS if kind == "series")
_C_TYPES = {"number": ctypes.c_double, "whole": ctypes.c_int}
NUMBER_FIELDS = tuple((name, _C_TYPES[kind]) for name, kind, unit, *_ in FIELDS
                      if kind != "series" and unit != "measure")
OPTIONAL_FIELDS = {name: 0.0 for name, kind, unit, _, required, _ in FIELDS
                   if not required and unit != "measure"}
_YEARS_FIELDS = tuple(name for name, _, unit, *_ in FIELDS if unit == "years")
# What a scenario file may hold besides the inputs; ignored here (the measure
# is simulate's argument).
IGNORED_FIELDS = ("name", "description", "currency") + tuple(
    name for name, _, unit, *_ in FIELDS if unit == "measure")

_Series = ctypes.c_double * YEAR_COUNT


class _Scenario(ctypes.Structure):
    _fields_ = [(name, ctypes.POINTER(ctypes.c_double) if kind == "series" else _C_TYPES[kind])
                for name, kind, *_ in FIELDS]


class _Outputs(ctypes.Structure):
    _fields_ = [
        ("trial_results", ctypes.POINTER(ctypes.c_double)),
        ("bin_centres", ctypes.POINTER(ctypes.c_double)),
        ("bin_shares", ctypes.POINTER(ctypes.c_double)),
        ("failure_flag", ctypes.POINTER(ctypes.c_int)),
        ("percentiles", ctypes.POINTER(ctypes.c_double)),
        ("mean_result", ctypes.POINTER(ctypes.c_double)),
    ]


_TraceCallback = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(ctypes.c_char), ctypes.c_size_t)
_TRACE_NONE, _TRACE_CALLBACK = 0, 2

_library = None


def _propsim():
    global _library
    if _library is None:
        library = load_library("propsim", "PROPSIM_LIBRARY")
        library.propsim_simulate.argtypes = [ctypes.POINTER(_Scenario), ctypes.POINTER(_Outputs),
                                             ctypes.c_uint32, ctypes.c_int, _TraceCallback, ctypes.c_void_p]
        library.propsim_simulate.restype = ctypes.c_int
        library.propsim_clock_seed.restype = ctypes.c_uint32
        library.propsim_version_number.restype = ctypes.c_uint
        library.propsim_version_string.restype = ctypes.c_char_p
        if library.propsim_version_number() // 10000 != ABI_MAJOR:
            raise OSError(f"libpropsim {library.propsim_version_string().decode()} is not version {ABI_MAJOR}")
        _library = library
    return _library


def version():
    """The loaded library's version, e.g. "1.0.0"."""
    return _propsim().propsim_version_string().decode()


@dataclass(frozen=True)
class SimulationResult:
    """The outputs of one simulation, as the library fills them."""
    measure: str
    seed: int
    holding_years: int
    trial_results: array.array  # 10,000 doubles ('d'), ascending; NO_SOLUTION for a failed trial
    bin_centres: tuple  # 24 centres of the histogram bins
    bin_shares: tuple  # 24 shares of all trials, failures in the denominator
    percentiles: tuple  # 99 entries: [k] is the (k+1)-th percentile
    mean_result: float  # over the trials with a result; NO_SOLUTION if none had one
    failure_flag: bool  # 99 or more trials had no result

    @property
    def failures(self):
        """The number of trials without a result."""
        return self.trial_results.tolist().count(NO_SOLUTION)

    def percentile(self, p):
        """The p-th percentile (1 to 99), or None where that trial had no result."""
        value = self.percentiles[p - 1]
        return None if value == NO_SOLUTION else value


def _number(scenario, name):
    value = scenario[name]
    if isinstance(value, bool) or not isinstance(value, Real):
        raise ValueError(f"{name}: expected a number, found {value!r}")
    return float(value)


def _whole_number(scenario, name, lowest=-2**31, highest=2**31 - 1):
    value = _number(scenario, name)
    if not value.is_integer():
        raise ValueError(f"{name}: expected a whole number, found {scenario[name]!r}")
    if not lowest <= value <= highest:
        raise ValueError(f"{name}: must be {lowest} to {highest}, found {scenario[name]!r}")
    return int(value)


def _series(scenario, name):
    values = scenario[name]
    if isinstance(values, (str, bytes)) or not hasattr(values, "__len__"):
        raise ValueError(f"{name}: expected {YEAR_COUNT} numbers, found {values!r}")
    if len(values) != YEAR_COUNT:
        raise ValueError(f"{name}: expected {YEAR_COUNT} numbers, one per year, found {len(values)}")
    for i, v in enumerate(values):
        if isinstance(v, bool) or not isinstance(v, Real):
            raise ValueError(f"{name}[{i}]: expected a number, found {v!r}")
    return _Series(*values)


def _check_names(scenario):
    known = SERIES_FIELDS + tuple(n for n, _ in NUMBER_FIELDS) + IGNORED_FIELDS
    for name in scenario:
        if name not in known:
            closest = difflib.get_close_matches(name, known, n=1, cutoff=0.0)
            raise ValueError(f"unknown field {name!r}; did you mean {closest[0]!r}?")
    missing = [n for n in SERIES_FIELDS + tuple(n for n, _ in NUMBER_FIELDS)
               if n not in scenario and n not in OPTIONAL_FIELDS]
    if missing:
        raise ValueError("missing field" + ("s" if len(missing) > 1 else "") + ": " + ", ".join(missing))


def _measure_number(measure):
    if isinstance(measure, Integral) and not isinstance(measure, bool) and measure in _MEASURE_NUMBERS:
        return int(measure)
    if isinstance(measure, str) and measure in MEASURES:
        return MEASURES[measure]
    raise ValueError(f"unknown measure {measure!r}; known: {', '.join(MEASURES)} or {_MEASURE_RANGE}")


def simulate(scenario, measure, seed=None, trace=None):
    """Runs 10,000 trials of `scenario` valued by `measure`.

    scenario: a mapping by the parameter names of tester2, as a scenario file
        holds them but with every series written out as its 30 numbers (the
        "inputs" of a run in propsim's JSON output are such a mapping);
        reserved_a and reserved_b may be left out; name, description, currency
        and measure are ignored.
    measure: a name of MEASURES or its number.
    seed: the 32-bit seed of the random shocks; None takes the clock's, as
        tester2 does. The same seed and inputs give the same bits everywhere.
    trace: None to discard the trace lines, or a callable given each line
        (a str, the newline included), 30,000 per simulation.

    Raises ValueError for a bad scenario or measure.
    """
    _check_names(scenario)
    measure_number = _measure_number(measure)
    series = {name: _series(scenario, name) for name in SERIES_FIELDS}
    numbers = {}
    for name, kind in NUMBER_FIELDS:
        if name not in scenario:
            numbers[name] = OPTIONAL_FIELDS[name]
        elif name in _YEARS_FIELDS:
            numbers[name] = _whole_number(scenario, name, 1, YEAR_COUNT)
        elif kind is ctypes.c_int:
            numbers[name] = _whole_number(scenario, name)
        else:
            numbers[name] = _number(scenario, name)

    library = _propsim()
    if seed is None:
        seed = library.propsim_clock_seed()
    if isinstance(seed, bool) or not isinstance(seed, Integral) or not 0 <= seed <= 0xFFFFFFFF:
        raise ValueError(f"seed: must be a whole number from 0 to 4294967295, found {seed!r}")

    inputs = _Scenario(**{n: ctypes.cast(series[n], ctypes.POINTER(ctypes.c_double)) for n in SERIES_FIELDS},
                       **numbers, measure=measure_number)
    results = (ctypes.c_double * TRIAL_COUNT)()
    centres = (ctypes.c_double * BIN_COUNT)()
    shares = (ctypes.c_double * BIN_COUNT)()
    percentiles = (ctypes.c_double * PERCENTILE_COUNT)()
    flag = ctypes.c_int(0)
    mean = ctypes.c_double(0.0)
    outputs = _Outputs(results, centres, shares, ctypes.pointer(flag), percentiles, ctypes.pointer(mean))

    if trace is None:
        callback, mode = _TraceCallback(), _TRACE_NONE
    else:
        callback = _TraceCallback(lambda _context, line, length: trace(ctypes.string_at(line, length).decode()))
        mode = _TRACE_CALLBACK
    status = library.propsim_simulate(ctypes.byref(inputs), ctypes.byref(outputs), seed, mode, callback, None)
    if status != 0:
        raise RuntimeError(f"propsim_simulate refused the call (error {status})")

    name = next(n for n, number in MEASURES.items() if number == measure_number)
    return SimulationResult(
        measure=name, seed=seed, holding_years=numbers["holding_years"],
        trial_results=array.array("d", results), bin_centres=tuple(centres), bin_shares=tuple(shares),
        percentiles=tuple(percentiles), mean_result=mean.value, failure_flag=bool(flag.value))
