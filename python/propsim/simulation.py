"""Simulations through libpropsim's seeded entry, propsim_simulate."""

from __future__ import annotations

import array
import ctypes
from numbers import Integral
from typing import TYPE_CHECKING, Any, Callable, Optional, Union

from . import _tools
from ._fields import DEFAULT_MEASURE, FIELDS, MEASURE_TABLE, SUMMARY_PERCENTILES
from ._library import ABI_MAJOR, load_library, loaded_once
from .scenario import Scenario, ScenarioSource, load_scenario

if TYPE_CHECKING:
    import numpy

YEAR_COUNT = 30
TRIAL_COUNT = 10000
BIN_COUNT = 24
PERCENTILE_COUNT = 99
NO_SOLUTION = -100000000.0001  # a trial without a result, as the library writes it; compare by equality
# A run's summary, by the keys of the program's JSON report: Result.summary()
# and the columns of to_dataframe().
SUMMARY_COLUMNS = ("file", "name", "measure", "seed", "mean", "standard_error",
                   *(f"P{p}" for p in SUMMARY_PERCENTILES), "share_below_threshold", "trials_without_result")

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

@loaded_once
def _propsim():
    """libpropsim, its entries declared, its version checked."""
    library = load_library("propsim", "PROPSIM_LIBRARY")
    library.propsim_simulate.argtypes = [ctypes.POINTER(_Scenario), ctypes.POINTER(_Outputs),
                                         ctypes.c_uint32, ctypes.c_int, _TraceCallback, ctypes.c_void_p]
    library.propsim_simulate.restype = ctypes.c_int
    library.propsim_clock_seed.restype = ctypes.c_uint32
    library.propsim_version_number.restype = ctypes.c_uint
    library.propsim_version_string.restype = ctypes.c_char_p
    if library.propsim_version_number() // 10000 != ABI_MAJOR:
        raise OSError(f"libpropsim {library.propsim_version_string().decode()} is not version {ABI_MAJOR}")
    return library


def version() -> str:
    """The loaded library's version, e.g. "1.0.0" (also propsim.__version__)."""
    return _propsim().propsim_version_string().decode()


def clock_seed() -> int:
    """A seed from the clock, as the program takes one when given none."""
    return int(_propsim().propsim_clock_seed())


def measure_name(measure: Union[str, int]) -> str:
    """The name of a measure given by name or number (MEASURES); ValueError for
    anything else."""
    if isinstance(measure, Integral) and not isinstance(measure, bool):
        for name, number in MEASURES.items():
            if number == measure:
                return name
    if isinstance(measure, str) and measure in MEASURES:
        return measure
    raise ValueError(f"measure: unknown measure {measure!r}; known: {', '.join(MEASURES)} or {_MEASURE_RANGE}")


def check_seed(seed: Any) -> int:
    """`seed` if it is a 32-bit unsigned whole number; else ValueError (TypeError
    for what is not a whole number at all)."""
    if isinstance(seed, bool) or not isinstance(seed, Integral):
        raise TypeError(f"seed: expected a whole number from 0 to 4294967295, found {seed!r}")
    if not 0 <= seed <= 0xFFFFFFFF:
        raise ValueError(f"seed: must be a whole number from 0 to 4294967295, found {seed!r}")
    return int(seed)


def _brief(value: Optional[float]) -> str:
    """A figure in few digits: a rate to three significant ones, an amount whole."""
    if value is None:
        return "None"
    return f"{value:.3g}" if abs(value) < 1000 else f"{value:.0f}"


class Result:
    """The outputs of one simulation as the library fills them, and the
    program's summary of them (the same figures as its JSON report). Read-only.

    measure, seed, holding_years: what was simulated; file and name: the
        scenario's file (None if it was not read from one) and its name.
    trial_results: the 10,000 results, ascending, an array('d'); a failed
        trial is NO_SOLUTION (to_numpy() gives NaN for it).
    bin_centres, bin_shares: the histogram's 24 bins; the shares are of all
        trials, failures in the denominator.
    percentiles: the 99 percentiles, [k] is P(k+1); percentile(p) gives None
        where that trial failed.
    mean_result, failure_flag: as the library gives them (NO_SOLUTION when no
        trial had a result; 99 or more failed trials).
    mean, standard_error, summary_percentiles ({"P5": ..., "P95": ...}),
    threshold, share_below_threshold, trials_without_result: the program's
        summary under its report's keys, None where a figure does not exist
        (the mean of a run without results); failures is the earlier name of
        trials_without_result.
    """

    __slots__ = ("measure", "seed", "holding_years", "trial_results", "bin_centres", "bin_shares", "percentiles",
                 "mean_result", "failure_flag", "mean", "standard_error", "summary_percentiles", "threshold",
                 "share_below_threshold", "trials_without_result", "file", "name")
    measure: str
    seed: int
    holding_years: int
    trial_results: array.array
    bin_centres: tuple
    bin_shares: tuple
    percentiles: tuple
    mean_result: float
    failure_flag: bool
    mean: Optional[float]
    standard_error: Optional[float]
    summary_percentiles: dict
    threshold: float
    share_below_threshold: Optional[float]
    trials_without_result: int
    file: Optional[str]
    name: str

    def __init__(self, **fields: Any):
        """Every field by name (simulate() makes Results); failures is taken
        for trials_without_result."""
        if "failures" in fields and "trials_without_result" not in fields:
            fields["trials_without_result"] = fields.pop("failures")
        missing = set(self.__slots__) - set(fields)
        unknown = set(fields) - set(self.__slots__)
        if missing or unknown:
            raise TypeError(f"Result: missing {sorted(missing)}, unknown {sorted(unknown)}")
        for name, value in fields.items():
            object.__setattr__(self, name, value)

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError(f"Result is read-only: cannot set {name}")

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Result):
            return NotImplemented
        return all(getattr(self, n) == getattr(other, n) for n in self.__slots__)

    __hash__ = None  # type: ignore[assignment]

    def __reduce__(self):
        return _result_from_fields, ({n: getattr(self, n) for n in self.__slots__},)

    @property
    def failures(self) -> int:
        """trials_without_result, by its earlier name."""
        return self.trials_without_result

    def percentile(self, p: int) -> Optional[float]:
        """The p-th percentile (1 to 99), or None where that trial had no result."""
        value = self.percentiles[p - 1]
        return None if value == NO_SOLUTION else value

    def to_numpy(self) -> numpy.ndarray:
        """The 10,000 sorted trial results as a float64 array, NaN for each
        failed trial (they sort first). Needs numpy."""
        import numpy
        values = numpy.frombuffer(self.trial_results, dtype=numpy.float64).copy()
        values[values == NO_SOLUTION] = numpy.nan
        return values

    def summary(self) -> dict[str, Any]:
        """The run as one row of to_dataframe(): file, name, measure, seed,
        mean, standard_error, P5 ... P95, share_below_threshold,
        trials_without_result (SUMMARY_COLUMNS)."""
        return {column: self.summary_percentiles[column] if column in self.summary_percentiles
                else getattr(self, column) for column in SUMMARY_COLUMNS}

    def __repr__(self) -> str:
        shown = [f"measure={self.measure!r}", f"mean={_brief(self.mean)}",
                 f"trials_without_result={self.trials_without_result}",
                 *(f"{k}={_brief(self.summary_percentiles[k])}" for k in ("P5", "P50", "P95")),
                 f"seed={self.seed}"]
        if self.file is not None:
            shown.append(f"file={self.file!r}")
        elif self.name:
            shown.append(f"name={self.name!r}")
        return f"Result({', '.join(shown)})"


def _result_from_fields(fields):
    return Result(**fields)


SimulationResult = Result  # the name of earlier versions


def _struct(scenario, measure_number):
    """The library's scenario record over arrays made from `scenario`'s fields;
    the arrays are kept on the record so that they live as long as it does."""
    series = {name: _Series(*scenario[name]) for name in SERIES_FIELDS}
    record = _Scenario(**{n: ctypes.cast(s, ctypes.POINTER(ctypes.c_double)) for n, s in series.items()},
                       **{n: scenario[n] for n, _ in NUMBER_FIELDS}, measure=measure_number)
    record._arrays = series
    return record


class _TraceRelay:
    """Hands each trace line to the caller's callable until it raises: ctypes
    would print and drop the exception at every line, and the library cannot
    be stopped from the callback, so the rest of the lines are passed over
    and simulate() raises the exception once the library returns."""

    def __init__(self, trace: Callable[[str], Any]):
        self.trace = trace
        self.failure: Optional[BaseException] = None

    def __call__(self, _context: Any, line: Any, length: int) -> None:
        if self.failure is not None:
            return
        try:
            self.trace(ctypes.string_at(line, length).decode())
        except BaseException as failure:  # KeyboardInterrupt too: raised from simulate()
            self.failure = failure


def simulate(scenario: ScenarioSource, measure: Optional[Union[str, int]] = None, seed: Optional[int] = None,
             trace: Optional[Callable[[str], Any]] = None) -> Result:
    """Runs 10,000 trials of `scenario` valued by `measure`.

    scenario: a Scenario from load_scenario(), or anything load_scenario()
        reads (a file's path or text, a mapping with series as 30 numbers or
        rules, such as the "inputs" of a run in the program's JSON report).
    measure: a name of MEASURES or its number; None takes the scenario's
        own, else npv_after_tax, as the program does.
    seed: the 32-bit seed of the random shocks; None takes the clock's, as
        the program does. The same seed and inputs give the same bits everywhere.
    trace: None to discard the trace lines, or a callable given each line
        (a str, the newline included), 3 per trial. If it raises, it is given
        no more lines and simulate() raises that exception.

    The library runs without the interpreter lock: simulations in several
    threads run at once (see simulate_many).
    Raises ValueError for a bad scenario, measure or seed (the program's
    messages), OSError for a file that cannot be read.
    """
    name = None if measure is None else measure_name(measure)
    library = _propsim()
    seed = clock_seed() if seed is None else check_seed(seed)
    if not isinstance(scenario, Scenario):
        scenario = load_scenario(scenario)
    name = name or scenario.measure or measure_name(DEFAULT_MEASURE)
    record = _struct(scenario, MEASURES[name])

    results = (ctypes.c_double * TRIAL_COUNT)()
    centres = (ctypes.c_double * BIN_COUNT)()
    shares = (ctypes.c_double * BIN_COUNT)()
    percentiles = (ctypes.c_double * PERCENTILE_COUNT)()
    flag = ctypes.c_int(0)
    mean = ctypes.c_double(0.0)
    outputs = _Outputs(results, centres, shares, ctypes.pointer(flag), percentiles, ctypes.pointer(mean))

    relay = None if trace is None else _TraceRelay(trace)
    callback = _TraceCallback() if relay is None else _TraceCallback(relay)
    status = library.propsim_simulate(ctypes.byref(record), ctypes.byref(outputs), seed,
                                      _TRACE_NONE if relay is None else _TRACE_CALLBACK, callback, None)
    if relay is not None and relay.failure is not None:
        raise relay.failure
    if status != 0:
        raise RuntimeError(f"propsim_simulate refused the call (error {status})")

    summary = _tools.call("propsim_tools_summarise", results, percentiles, mean.value, MEASURES[name],
                          float(scenario["discount_rate"]))
    return Result(
        measure=name, seed=seed, holding_years=scenario["holding_years"],
        trial_results=array.array("d", results), bin_centres=tuple(centres), bin_shares=tuple(shares),
        percentiles=tuple(percentiles), mean_result=mean.value, failure_flag=bool(flag.value),
        mean=summary["mean"], standard_error=summary["standard_error"],
        summary_percentiles={f"P{p}": summary["percentiles"][f"P{p}"] for p in SUMMARY_PERCENTILES},
        threshold=summary["threshold"], share_below_threshold=summary["share_below_threshold"],
        trials_without_result=summary["trials_without_result"], file=scenario.file, name=scenario.name)

