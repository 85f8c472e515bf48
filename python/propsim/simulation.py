"""Simulations through libpropsim's seeded entry, propsim_simulate."""

from __future__ import annotations

import array
import ctypes
import math
import struct
from concurrent.futures import Executor, Future, wait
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
_PERCENTILE_KEYS = tuple(f"P{p}" for p in SUMMARY_PERCENTILES)  # "P5" ... "P95"
# A run's summary, by the keys of the program's JSON report: Result.summary()
# and the columns of to_dataframe().
SUMMARY_COLUMNS = ("file", "name", "measure", "seed", "mean", "standard_error",
                   *_PERCENTILE_KEYS, "share_below_threshold", "trials_without_result")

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

# A scenario's series side by side in one block of doubles, in the order of
# SERIES_FIELDS: packed in one step rather than converted number by number.
_SeriesBlock = ctypes.c_double * (YEAR_COUNT * len(SERIES_FIELDS))
_SERIES_OFFSETS = tuple(i * YEAR_COUNT * ctypes.sizeof(ctypes.c_double) for i in range(len(SERIES_FIELDS)))

_NO_RESULTS = array.array("d", bytes(TRIAL_COUNT * ctypes.sizeof(ctypes.c_double)))


class _Scenario(ctypes.Structure):
    # A series is the address of its 30 numbers in the scenario's block.
    _fields_ = [(name, ctypes.c_void_p if kind == "series" else _C_TYPES[kind]) for name, kind, *_ in FIELDS]


class _Figures(ctypes.Structure):
    """The outputs besides the trial results, in one record made at once."""
    _fields_ = [
        ("bin_centres", ctypes.c_double * BIN_COUNT),
        ("bin_shares", ctypes.c_double * BIN_COUNT),
        ("percentiles", ctypes.c_double * PERCENTILE_COUNT),
        ("mean_result", ctypes.c_double),
        ("failure_flag", ctypes.c_int),
    ]


class _Summary(ctypes.Structure):
    """The program's summary of a run as the tools library fills it: NaN for a
    figure that is none."""
    _fields_ = [
        ("mean", ctypes.c_double),
        ("standard_error", ctypes.c_double),
        ("percentiles", ctypes.c_double * len(SUMMARY_PERCENTILES)),
        ("threshold", ctypes.c_double),
        ("share_below_threshold", ctypes.c_double),
        ("trials_with_result", ctypes.c_int),
        ("trials_without_result", ctypes.c_int),
    ]


class _Outputs(ctypes.Structure):
    # The address of each buffer: the trial results, then _Figures' fields.
    _fields_ = [(name, ctypes.c_void_p) for name in
                ("trial_results", "bin_centres", "bin_shares", "failure_flag", "percentiles", "mean_result")]


_FIGURE_OFFSETS = tuple(getattr(_Figures, name).offset for name, _ in _Outputs._fields_[1:])
# struct's codes of the fields' types, in its standard sizes (no alignment of
# its own: the padding is written out from the records' offsets).
_STRUCT_CODES = {ctypes.c_double: "d", ctypes.c_int: "i",
                 ctypes.c_void_p: {4: "I", 8: "Q"}[ctypes.sizeof(ctypes.c_void_p)]}


def _packing(structure):
    """A struct.Struct of a ctypes Structure's fields in their order (an array
    of n numbers n of them), its padding taken from the Structure's own
    offsets: a record written or read in one step, not field by field."""
    codes, at = ["="], 0
    for name, kind in structure._fields_:
        field = getattr(structure, name)
        element = getattr(kind, "_type_", kind) if issubclass(kind, ctypes.Array) else kind
        codes.append(f"{field.offset - at}x{getattr(kind, '_length_', 1)}{_STRUCT_CODES[element]}")
        at = field.offset + field.size
    packing = struct.Struct("".join(codes) + f"{ctypes.sizeof(structure) - at}x")
    if packing.size != ctypes.sizeof(structure):
        raise ImportError(f"{structure.__name__}: its packing is {packing.size} bytes, not {ctypes.sizeof(structure)}")
    return packing


_SERIES_PACKING = struct.Struct(f"{_SeriesBlock._length_}d")
_SCENARIO_PACKING = _packing(_Scenario)
_OUTPUTS_PACKING = _packing(_Outputs)
_FIGURES_PACKING = _packing(_Figures)
_SUMMARY_PACKING = _packing(_Summary)


def _places(structure):
    """Where each field of a ctypes Structure lies in its packing's values:
    a slice for an array, an index for a number."""
    places, at = {}, 0
    for name, kind in structure._fields_:
        length = getattr(kind, "_length_", None)
        places[name] = at if length is None else slice(at, at + length)
        at += length or 1
    return places


_FIGURE_PLACES, _SUMMARY_PLACES = _places(_Figures), _places(_Summary)
# The scenario record's fields, as _Scenario's order has them: the series,
# the numbers, then the measure.
_NUMBER_NAMES = tuple(name for name, _ in NUMBER_FIELDS)
if [name for name, _ in _Scenario._fields_] != [*SERIES_FIELDS, *_NUMBER_NAMES, "measure"]:
    raise ImportError("the scenario record's fields are not the series, the numbers and the measure in turn")

# A scenario's record up to its measure, packed once (library_record): the
# addresses of its series, which lie in a block of their own, then its
# numbers. A simulation's record is those bytes and the measure, one step.
_MEASURE_AT = _Scenario.measure.offset
_RECORD_PACKING = struct.Struct(f"={_MEASURE_AT}si{ctypes.sizeof(_Scenario) - _MEASURE_AT - 4}x")
if _Scenario.measure.size != 4:
    raise ImportError("the scenario record's measure is not 4 bytes")


def library_record(scenario: Scenario) -> tuple[Any, bytes]:
    """The scenario's series block and its record up to the measure (the
    block's addresses, then the numbers), as the library reads them: packed
    once, when it is loaded or first simulated (a Scenario is read-only), so
    that a simulation writes its record in one step. The block must be kept
    while the record is in use."""
    record = scenario._record
    if record is None:
        inputs = scenario._data
        series: list[float] = []
        for name in SERIES_FIELDS:
            series += inputs[name]
        block = _SeriesBlock.from_buffer_copy(_SERIES_PACKING.pack(*series))
        at = ctypes.addressof(block)
        numbers = [inputs[n] for n in _NUMBER_NAMES]
        record = (block, _SCENARIO_PACKING.pack(*[at + o for o in _SERIES_OFFSETS], *numbers, 0)[:_MEASURE_AT])
        scenario._record = record
    return record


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
    value = int(seed)
    if not 0 <= value <= 0xFFFFFFFF:
        raise ValueError(f"seed: must be a whole number from 0 to 4294967295, found {seed!r}")
    return value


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
        if fields.keys() != _RESULT_FIELDS:
            missing = _RESULT_FIELDS - fields.keys()
            unknown = fields.keys() - _RESULT_FIELDS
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


_RESULT_FIELDS = frozenset(Result.__slots__)


def _result_from_fields(fields):
    return Result(**fields)


SimulationResult = Result  # the name of earlier versions


class _Simulations:
    """The records of `count` simulations side by side, filled in place by
    place: the library's scenario records (over the series blocks of the
    scenarios, which it keeps), the outputs, the figures besides the trial
    results, the summaries, and the arrays the trial results are written into
    (the ones the Results keep)."""

    def __init__(self, count: int):
        self.count = count
        self.records = (_Scenario * count)()
        self.outputs = (_Outputs * count)()
        self.figures = (_Figures * count)()
        self.summaries = (_Summary * count)()
        self.series: list[Any] = []
        self.trial_results: list[array.array] = []
        self._figures_at = ctypes.addressof(self.figures)

    def prepare(self, scenario: Scenario, measure_number: int) -> None:
        """Fills the next place's records for `scenario` valued by that measure."""
        i = len(self.trial_results)
        series, record = library_record(scenario)
        self.series.append(series)
        _RECORD_PACKING.pack_into(self.records, i * _RECORD_PACKING.size, record, measure_number)
        trial_results = _NO_RESULTS[:]
        self.trial_results.append(trial_results)
        figures = self._figures_at + i * _FIGURES_PACKING.size
        _OUTPUTS_PACKING.pack_into(self.outputs, i * _OUTPUTS_PACKING.size, trial_results.buffer_info()[0],
                                   *[figures + o for o in _FIGURE_OFFSETS])

    def result(self, i: int, scenario: Scenario, measure: str, seed: int) -> Result:
        """The Result of place i's simulation, once it has run."""
        figures = _FIGURES_PACKING.unpack_from(self.figures, i * _FIGURES_PACKING.size)
        summary = [value if math.isfinite(value) else None
                   for value in _SUMMARY_PACKING.unpack_from(self.summaries, i * _SUMMARY_PACKING.size)]
        f, s = _FIGURE_PLACES, _SUMMARY_PLACES
        result = object.__new__(Result)
        for set_field, value in zip(_RESULT_SETTERS, (
                measure, seed, scenario["holding_years"], self.trial_results[i], figures[f["bin_centres"]],
                figures[f["bin_shares"]], figures[f["percentiles"]], figures[f["mean_result"]],
                bool(figures[f["failure_flag"]]), summary[s["mean"]], summary[s["standard_error"]],
                dict(zip(_PERCENTILE_KEYS, summary[s["percentiles"]])), summary[s["threshold"]],
                summary[s["share_below_threshold"]], summary[s["trials_without_result"]], scenario.file,
                scenario.name)):
            set_field(result, value)
        return result


# The fields of a Result in the order _Simulations.result gives them, each
# by the setter of its slot: every field set at once, without the checks of
# Result(**fields) that a caller's fields need.
_RESULT_ORDER = ("measure", "seed", "holding_years", "trial_results", "bin_centres", "bin_shares", "percentiles",
                 "mean_result", "failure_flag", "mean", "standard_error", "summary_percentiles", "threshold",
                 "share_below_threshold", "trials_without_result", "file", "name")
if len(_RESULT_ORDER) != len(_RESULT_FIELDS) or set(_RESULT_ORDER) != _RESULT_FIELDS:
    raise ImportError("the order of a made Result's fields is not Result's fields")
_RESULT_SETTERS = tuple(getattr(Result, name).__set__ for name in _RESULT_ORDER)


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


def _measure_of(scenario: Scenario, measure: Optional[str]) -> str:
    """The measure's name a simulation of the scenario takes: the one asked
    for, else the file's own, else the default, as the program does."""
    return measure or scenario.measure or measure_name(DEFAULT_MEASURE)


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
    seed = clock_seed() if seed is None else check_seed(seed)
    if not isinstance(scenario, Scenario):
        scenario = load_scenario(scenario)
    name = _measure_of(scenario, name)
    simulation = _Simulations(1)
    simulation.prepare(scenario, MEASURES[name])
    relay = None if trace is None else _TraceRelay(trace)
    callback = _TraceCallback(0) if relay is None else _TraceCallback(relay)
    mode = _TRACE_NONE if relay is None else _TRACE_CALLBACK
    # The simulation and its summary in one call: one hand-over of the
    # interpreter lock, which threads waiting for it make dear.
    _tools.call_filling("propsim_tools_simulate", simulation.records, simulation.outputs, seed, mode, callback, None,
                        simulation.summaries)
    if relay is not None and relay.failure is not None:
        raise relay.failure
    return simulation.result(0, scenario, name, seed)


def simulate_each(scenarios: list[Scenario], measure: Optional[str], seed: int) -> list[Result]:
    """simulate() of each Scenario with a measure's name (None: each file's
    own, else the default) and a checked seed, the trace off, all in one call
    of the library: the interpreter lock is given up and won back once for
    them all (simulate_many's tasks on executors other than threads)."""
    names = [_measure_of(s, measure) for s in scenarios]
    simulations = _Simulations(len(scenarios))
    for scenario, name in zip(scenarios, names):
        simulations.prepare(scenario, MEASURES[name])
    _tools.call_filling("propsim_tools_simulate_each", simulations.records, simulations.outputs, len(scenarios), seed,
                        simulations.summaries)
    return [simulations.result(i, s, n, seed) for i, (s, n) in enumerate(zip(scenarios, names))]


def simulate_shared(scenarios: list[Scenario], measure: Optional[str], seed: int, helpers: int,
                    executor: Optional[Executor] = None, tasks: int = 0) -> list[Result]:
    """simulate_each's Results, the simulations shared by `helpers` threads of
    the tools library's own, `tasks` tasks on `executor` (one whose tasks run
    on threads of this process) and this thread: each takes the next scenario
    from one count inside the library and gives up the interpreter lock once
    for all it takes; the library's threads start on each scenario as soon
    as it is prepared, and this thread makes each Result as soon as its
    simulation is done, while the later ones run."""
    names = [_measure_of(s, measure) for s in scenarios]
    simulations = _Simulations(len(scenarios))
    batch = ctypes.c_void_p()
    _tools.call_filling("propsim_tools_batch_start", simulations.records, simulations.outputs,
                        simulations.summaries, len(scenarios), seed, helpers, ctypes.byref(batch))
    futures: list[Future] = []
    results: list[Result] = []
    try:
        ready = _tools.batch_ready()
        # An executor's task needs the interpreter lock to reach the library,
        # and would wait for this thread's turn to end (5 ms) while it
        # prepares. So the tasks are handed over once the first scenarios are
        # ready (two for each and one), and this thread simulates those, the
        # lock given up, until every task is inside the library or none is
        # left to take (a busy pool's tasks may never start); the tasks take
        # the rest as they are prepared. Each holds the records it fills, so
        # that they outlive it whatever becomes of this call.
        head = min(2 * tasks + 1, len(scenarios)) if tasks else 0
        for i, (scenario, name) in enumerate(zip(scenarios, names)):
            simulations.prepare(scenario, MEASURES[name])
            ready(batch, i + 1)
            if i + 1 == head:
                for _ in range(tasks):
                    futures.append(executor.submit(_work_on, batch, simulations))  # type: ignore[union-attr]
                _tools.batch_work_until_joined(batch, tasks)
        # Waiting simulates in this thread any scenario that none has taken
        # (a pool's tasks may not have started): it never waits on its own.
        for i, (scenario, name) in enumerate(zip(scenarios, names)):
            if not _tools.batch_wait(batch, i):
                break  # a simulation failed: finishing says which
            results.append(simulations.result(i, scenario, name, seed))
    finally:
        status, text = _tools.called("propsim_tools_batch_finish", (batch,))
        # Every scenario is done: a task not yet started is not needed (nor
        # waited for, which a pool whose workers all wait on calls like this
        # one would never run); the ones inside the batch's work leave it.
        wait([future for future in futures if not future.cancel()])
        _tools.batch_free()(batch)
    _tools.raise_failure("propsim_tools_batch_finish", status, text)
    return results


def _work_on(batch, _simulations):
    _tools.batch_work(batch)
