#!/usr/bin/env python3
"""The Python package against the library it calls: simulate() against the
propsim_simulate call it makes (IRR after tax over 30 years, NPV after tax
over 10), and simulate_many() over 200 scenarios on a pool of threads and
with no executor against simulate() of each in turn, the library's own
calls from as many Python threads beside it.
Exits 1 when a target is missed: simulate at most 1.15 times the call, the
threads at least 8 times one thread's speed (with 15 processors or more).

    python3 python/bench/simulate_benchmark.py [--threads N] [--rounds N]

It runs the package and the libraries of the build tree in build/ (or
$PROPSIM_BUILD_DIR); PROPSIM_LIBRARY and PROPSIM_TOOLS_LIBRARY choose
other libraries.
"""

import argparse
import os
import statistics
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("PROPSIM_BUILD_DIR", ROOT / "build"))
sys.path.insert(0, str(BUILD / "python" / "package"))
for _variable, _name in (("PROPSIM_LIBRARY", "propsim"), ("PROPSIM_TOOLS_LIBRARY", "propsim_tools")):
    os.environ.setdefault(_variable, str(BUILD / "lib" / f"lib{_name}.so.1"))

import propsim  # noqa: E402  (from the build tree above)
from propsim import simulation  # noqa: E402

EXAMPLE = ROOT / "examples" / "office-loan-reserve.json"
CASES = (("irr_after_tax", 30), ("npv_after_tax", 10))
CALL_RATIO_TARGET = 1.15
THREADS_TARGET = 8.0
SCENARIO_COUNT = 200


def library_call(scenario, measure):
    """The library's call as simulate() makes it, its record and buffers made
    beforehand: a function that makes the call once."""
    library = simulation._propsim()
    simulations = simulation._Simulations(1)
    simulations.prepare(scenario, propsim.MEASURES[measure])
    no_trace = simulation._TraceCallback()

    def call():
        status = library.propsim_simulate(simulations.records, simulations.outputs, 1, 0, no_trace, None)
        if status != 0:
            sys.exit(f"simulate benchmark: propsim_simulate refused the call ({status})")
    return call


def seconds(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def paired_ratio(scenario, measure, rounds):
    """Median times of simulate() and of the bare call, each simulate timed
    right after a call, and the median of the pairs' ratios."""
    call = library_call(scenario, measure)
    whole = lambda: propsim.simulate(scenario, measure, seed=1)  # noqa: E731
    for _ in range(20):
        call()
        whole()
    calls, wholes = [], []
    for _ in range(rounds):
        calls.append(seconds(call))
        wholes.append(seconds(whole))
    ratios = [w / c for w, c in zip(wholes, calls)]
    return statistics.median(calls), statistics.median(wholes), statistics.median(ratios)


def calls_on_threads(calls, threads):
    """Wall seconds of making every call of `calls` (library_call's), on
    `threads` threads that take the next one as they finish."""
    next_index = iter(range(len(calls)))
    lock = threading.Lock()

    def work():
        while True:
            with lock:
                i = next(next_index, None)
            if i is None:
                return
            calls[i]()
    workers = [threading.Thread(target=work) for _ in range(threads)]
    start = time.perf_counter()
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    return time.perf_counter() - start


def many_on_threads(scenarios, measure, threads):
    """Wall seconds of simulate_many over `scenarios` on a pool of `threads`
    (None: with no executor, on the library's own threads), and its results."""
    if threads is None:
        start = time.perf_counter()
        results = propsim.simulate_many(scenarios, measure, seed=1)
        return time.perf_counter() - start, results
    with ThreadPoolExecutor(max_workers=threads) as pool:
        # Every thread of the pool started outside the time, as a pool kept
        # for many calls has them: each task waits until all have one.
        started = threading.Barrier(threads)
        for task in [pool.submit(started.wait) for _ in range(threads)]:
            task.result()
        start = time.perf_counter()
        results = propsim.simulate_many(scenarios, measure, seed=1, executor=pool)
        return time.perf_counter() - start, results


def one_by_one(scenarios, measure):
    """Wall seconds of simulating `scenarios` one after the other in this
    thread, and the results: the serial figure (a pool of one thread would
    add the hand-overs of the lock between it and this one)."""
    start = time.perf_counter()
    results = [propsim.simulate(s, measure, seed=1) for s in scenarios]
    return time.perf_counter() - start, results


def best_of(count, *functions):
    """The fastest of `count` runs of each function, which returns (seconds,
    ...): the functions run in turn, so that each meets the machine's load
    alike."""
    best = [None] * len(functions)
    for _ in range(count):
        for i, function in enumerate(functions):
            run = function()
            if best[i] is None or run[0] < best[i][0]:
                best[i] = run
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--rounds", type=int, default=300, help="pairs timed for each simulate case")
    args = parser.parse_args()
    office = propsim.load_scenario(EXAMPLE)
    missed = False

    print(f"simulate() against the propsim_simulate call it makes ({args.rounds} pairs, medians):")
    for measure, years in CASES:
        scenario = propsim.load_scenario(dict(office, holding_years=years))
        call, whole, ratio = paired_ratio(scenario, measure, args.rounds)
        missed |= ratio > CALL_RATIO_TARGET
        print(f"  {measure:14} {years:2} years: call {call * 1e3:7.3f} ms, simulate {whole * 1e3:7.3f} ms, "
              f"paired {ratio:.3f}x (target <= {CALL_RATIO_TARGET})")

    print(f"simulate_many() over {SCENARIO_COUNT} scenarios, on a pool of {args.threads} threads and with no "
          f"executor ({os.cpu_count()} threads), against simulate() one by one (best of 3, in turn):")
    for measure, years in CASES:
        scenarios = [propsim.load_scenario(dict(office, holding_years=years)) for _ in range(SCENARIO_COUNT)]
        (one, serial), (pool, pooled), (default, by_default) = best_of(
            3, lambda: one_by_one(scenarios, measure), lambda: many_on_threads(scenarios, measure, args.threads),
            lambda: many_on_threads(scenarios, measure, None))
        for threaded in (pooled, by_default):
            if any(a != b or a.trial_results.tobytes() != b.trial_results.tobytes() for a, b in zip(serial, threaded)):
                sys.exit(f"simulate benchmark: {measure}: the threads' results differ from the serial ones")
        calls = [library_call(s, measure) for s in scenarios]
        library_one = min(calls_on_threads(calls, 1) for _ in range(3))
        library_many = min(calls_on_threads(calls, args.threads) for _ in range(3))
        missed |= args.threads >= 15 and one / pool < THREADS_TARGET
        missed |= (os.cpu_count() or 1) >= 15 and one / default < THREADS_TARGET
        print(f"  {measure:14} {years:2} years: {one * 1e3:7.1f} ms against {pool * 1e3:6.1f} ms = {one / pool:5.2f}x "
              f"on the pool, {default * 1e3:6.1f} ms = {one / default:5.2f}x with none "
              f"(target >= {THREADS_TARGET:.0f}x with 15 or more); the library alone from Python threads "
              f"{library_one * 1e3:7.1f} ms against {library_many * 1e3:6.1f} ms = {library_one / library_many:5.2f}x")
    print("  missed" if missed else "  met")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
