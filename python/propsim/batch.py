"""Many simulations at once, on any concurrent.futures.Executor."""

from __future__ import annotations

import os
from collections.abc import Iterable
from concurrent.futures import Executor, ThreadPoolExecutor
from typing import Optional, Union

from .scenario import Scenario, ScenarioSource, load_scenario
from .simulation import Result, check_seed, clock_seed, measure_name, simulate_each, simulate_shared


def simulate_many(scenarios: Iterable[ScenarioSource], measure: Optional[Union[str, int]] = None,
                  seed: Optional[int] = None, executor: Optional[Executor] = None) -> list[Result]:
    """Simulates every scenario with `measure` and one seed, as the program
    runs several files; returns the results in the order of `scenarios`.

    scenarios: anything simulate() takes, each one; all are read before any
        simulation starts, so that a bad one fails the call at once (ValueError
        or OSError naming it).
    measure: a name of MEASURES or its number; None takes each scenario's
        own, else npv_after_tax, as the program does.
    seed: one seed for all (the same shocks for every scenario, so that their
        differences come from their inputs); None takes the clock's once.
    executor: where the simulations run: any concurrent.futures.Executor,
        such as a ProcessPoolExecutor, or a Dask cluster's
        (distributed.Client(...).get_executor()). None runs them on threads
        of the library's own, one per processor, and this one; a
        ThreadPoolExecutor on its threads (one task for each processor) and
        this one. The library runs without the interpreter lock and is safe
        to call from many threads.

    The same inputs and seed give the same bits on every executor.
    """
    name = None if measure is None else measure_name(measure)
    seed = clock_seed() if seed is None else check_seed(seed)
    loaded = [s if isinstance(s, Scenario) else load_scenario(s) for s in scenarios]
    threads = min(len(loaded), os.cpu_count() or 1)
    if executor is None:
        return simulate_shared(loaded, name, seed, helpers=max(threads - 1, 0))
    if isinstance(executor, ThreadPoolExecutor):
        return simulate_shared(loaded, name, seed, helpers=0, executor=executor, tasks=threads)
    return _run(executor, loaded, name, seed)


# Tasks handed to an executor other than a ThreadPoolExecutor (of other
# processes, say) for each processor. A task is a few simulations in turn,
# not one: every task's future takes the interpreter lock from the
# simulating threads when it is made, taken and finished.
_TASKS_PER_PROCESSOR = 4


def _run(executor: Executor, scenarios, measure, seed):
    size = max(1, len(scenarios) // (_TASKS_PER_PROCESSOR * (os.cpu_count() or 1)))
    futures = [executor.submit(_simulate_each, scenarios[i:i + size], measure, seed)
               for i in range(0, len(scenarios), size)]
    return [result for f in futures for result in f.result()]


def _simulate_each(scenarios, measure, seed):
    return simulate_each(scenarios, measure, seed)
