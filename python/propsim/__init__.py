"""propsim: income-property investment simulation under uncertainty, and ZIP-area
statistics, from the propsim and zipstats libraries (through ctypes; the
standard library is all it needs, numpy and pandas only for their views).

Read a scenario file as the propsim program does, simulate it, read the figures:

    import propsim
    office = propsim.load_scenario("office.json")    # or the file's text, or a dict
    result = propsim.simulate(office, "irr_after_tax", seed=42)
    result.mean, result.summary_percentiles["P5"], result.trials_without_result
    result.to_numpy()                                 # failed trials as NaN (numpy)

Many scenarios at once, in order, on threads or any executor (Dask's too):

    results = propsim.simulate_many(["a.json", "b.json"], "npv_after_tax", seed=1)
    propsim.to_dataframe(results)                     # one row per run (pandas)

A starter property file to edit: propsim.init("property.json"). The 30-number
form of a file with rules or a property block: propsim.expand("office.json").
The base case without shocks, year by year: propsim.proforma("office.json")
(.to_dataframe() for pandas); which input drives the outcome:
propsim.sensitivity("office.json", seed=1).to_dataframe(); the price to offer,
or any break-even: propsim.solve("office.json", "purchase_price", "P20=0.09").
ZIP-area statistics: propsim.lookup("94027")["amount_1"].

The libraries come with the installed package; PROPSIM_LIBRARY,
PROPSIM_TOOLS_LIBRARY and ZIPSTATS_LIBRARY (paths to the files) choose others.
"""

from .batch import simulate_many
from .proforma import ProForma, proforma
from .scenario import PlausibilityWarning, Scenario, expand, init, load_scenario
from .sensitivity import Sensitivity, sensitivity
from .solve import Solution, solve
from .simulation import (MEASURES, NO_SOLUTION, PERCENTILE_COUNT, SUMMARY_COLUMNS, SUMMARY_PERCENTILES,
                         TRIAL_COUNT, YEAR_COUNT, Result, simulate, version)
from .simulation import SimulationResult  # noqa: F401  (Result's name in earlier versions)
from .tables import to_dataframe
from .zipstats import NOT_AVAILABLE, OUTPUT_NAMES, lookup

__all__ = ["MEASURES", "NO_SOLUTION", "NOT_AVAILABLE", "OUTPUT_NAMES", "PERCENTILE_COUNT", "SUMMARY_COLUMNS",
           "SUMMARY_PERCENTILES", "TRIAL_COUNT", "YEAR_COUNT", "PlausibilityWarning", "ProForma", "Result",
           "Scenario", "Sensitivity", "Solution", "expand", "init", "load_scenario", "lookup", "proforma",
           "sensitivity", "simulate", "simulate_many", "solve", "to_dataframe", "version"]


def __getattr__(name):
    """__version__: the loaded library's version, asked of it when wanted."""
    if name == "__version__":
        return version()
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def __dir__():
    """The module's names, __version__ among them."""
    return sorted(list(globals()) + ["__version__"])
