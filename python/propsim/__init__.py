"""The propsim and zipstats libraries from Python, through ctypes.

    import propsim
    result = propsim.simulate(scenario, "irr_after_tax", seed=42)
    result.mean_result, result.percentile(50), result.failure_flag
    propsim.lookup("94027")["amount_1"]

The libraries are found through PROPSIM_LIBRARY and ZIPSTATS_LIBRARY (paths to
the files) when set, else beside this package or in the library folder it was
installed with, else by the system's loader.
"""

from .simulation import (MEASURES, NO_SOLUTION, PERCENTILE_COUNT, TRIAL_COUNT, YEAR_COUNT,
                         SimulationResult, simulate, version)
from .zipstats import NOT_AVAILABLE, OUTPUT_NAMES, lookup

__all__ = ["MEASURES", "NO_SOLUTION", "NOT_AVAILABLE", "OUTPUT_NAMES", "PERCENTILE_COUNT", "TRIAL_COUNT",
           "YEAR_COUNT", "SimulationResult", "lookup", "simulate", "version"]
