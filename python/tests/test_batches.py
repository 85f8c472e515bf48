"""simulate_many: results in input order, the same bits serially and on threads."""

import json
import time
import unittest
from unittest import mock
from concurrent.futures import Executor, Future, ThreadPoolExecutor

import propsim
from support import APARTMENTS, OFFICE


class InCaller(Executor):
    """Runs each call at once, in the calling thread: the serial reference."""

    def __init__(self):
        self.calls = 0

    def submit(self, fn, /, *args, **kwargs):
        self.calls += 1
        future = Future()
        future.set_result(fn(*args, **kwargs))
        return future


def portfolio():
    """Eight different properties: the office and the apartments at four prices each."""
    out = []
    for example in (OFFICE, APARTMENTS):
        scenario = json.loads(example.read_text())
        for factor in (0.9, 1.0, 1.1, 1.2):
            out.append(dict(scenario, purchase_price=scenario["purchase_price"] * factor))
    return out


class SimulateMany(unittest.TestCase):
    def test_serial_threads_and_default_give_the_same_bits_in_input_order(self):
        scenarios = portfolio()
        one_by_one = [propsim.simulate(s, "npv_after_tax", seed=77) for s in scenarios]
        serial = InCaller()
        self.assertEqual(propsim.simulate_many(scenarios, "npv_after_tax", seed=77, executor=serial), one_by_one)
        self.assertGreater(serial.calls, 0)
        # On one processor the tasks hold several scenarios each: still in order.
        few_tasks = InCaller()
        with mock.patch("os.cpu_count", return_value=1):
            self.assertEqual(propsim.simulate_many(scenarios, "npv_after_tax", seed=77, executor=few_tasks),
                             one_by_one)
        self.assertLess(few_tasks.calls, len(scenarios))
        with ThreadPoolExecutor(max_workers=4) as threads:
            self.assertEqual(propsim.simulate_many(scenarios, "npv_after_tax", seed=77, executor=threads), one_by_one)
        self.assertEqual(propsim.simulate_many(scenarios, "npv_after_tax", seed=77), one_by_one)
        means = [r.mean for r in one_by_one]
        self.assertEqual(len(set(means)), len(means))  # each result is its own scenario's

    def test_pools_of_any_size_share_the_scenarios_with_the_calling_thread(self):
        # The calling thread takes scenarios too, so a pool whose worker is
        # busy elsewhere, or far more workers than scenarios, still gives
        # every result, in order.
        scenarios = portfolio()
        one_by_one = [propsim.simulate(s, "irr_after_tax", seed=5) for s in scenarios]
        for workers in (1, 32):
            with ThreadPoolExecutor(max_workers=workers) as threads:
                busy = threads.submit(time.sleep, 0.2)
                self.assertEqual(propsim.simulate_many(scenarios, "irr_after_tax", seed=5, executor=threads),
                                 one_by_one)
                busy.result()

    def test_a_call_from_a_task_of_the_pool_itself_finishes(self):
        # The calling task takes every scenario when the pool has no other
        # worker free: the tasks it handed the pool are not waited for.
        scenarios = portfolio()
        with ThreadPoolExecutor(max_workers=1) as threads:
            inside = threads.submit(propsim.simulate_many, scenarios, "npv_after_tax", seed=3, executor=threads)
            self.assertEqual(inside.result(timeout=60), propsim.simulate_many(scenarios, "npv_after_tax", seed=3))

    def test_a_failure_while_preparing_stops_the_shared_run_and_is_raised(self):
        from propsim import simulation
        prepare = simulation._Simulations.prepare
        prepared = []

        def fail_at_the_third(simulations, scenario, measure_number):
            if len(prepared) == 2:
                raise MemoryError("no room")
            prepared.append(scenario)
            prepare(simulations, scenario, measure_number)
        for executor in (None, ThreadPoolExecutor(max_workers=4)):
            prepared.clear()
            with self.subTest(executor=executor), \
                    mock.patch.object(simulation._Simulations, "prepare", fail_at_the_third), \
                    self.assertRaisesRegex(MemoryError, "no room"):
                propsim.simulate_many(portfolio(), "npv_after_tax", seed=1, executor=executor)
            if executor is not None:
                executor.shutdown()

    def test_a_simulation_that_fails_midway_stops_the_shared_run_and_is_raised(self):
        # The third scenario's outputs lose their trial results' address, so
        # the library refuses it while the others run; the Results made so
        # far are dropped and the failure names the scenario.
        from propsim import simulation
        prepare = simulation._Simulations.prepare

        def refuse_the_third(simulations, scenario, measure_number):
            prepare(simulations, scenario, measure_number)
            if len(simulations.trial_results) == 3:
                simulations.outputs[2].trial_results = None
        for executor in (None, ThreadPoolExecutor(max_workers=4)):
            with self.subTest(executor=executor), \
                    mock.patch.object(simulation._Simulations, "prepare", refuse_the_third), \
                    self.assertRaisesRegex(RuntimeError, "scenario 3 of 8: propsim_simulate refused"):
                propsim.simulate_many(portfolio(), "npv_after_tax", seed=1, executor=executor)
            if executor is not None:
                executor.shutdown()

    def test_one_seed_for_all_and_the_clock_when_none_is_given(self):
        results = propsim.simulate_many([OFFICE, OFFICE, APARTMENTS], "irr_after_tax")
        self.assertEqual(len({r.seed for r in results}), 1)
        self.assertEqual(results[0], results[1])
        self.assertEqual(results[0], propsim.simulate(OFFICE, "irr_after_tax", seed=results[0].seed))
        self.assertEqual(propsim.simulate_many([], "irr_after_tax", seed=1), [])

    def test_a_bad_scenario_fails_the_call_before_anything_runs(self):
        serial = InCaller()
        bad = dict(json.loads(OFFICE.read_text()), holding_years=0)
        with self.assertRaisesRegex(ValueError, "holding_years: must be 1 to 30, found 0"):
            propsim.simulate_many([OFFICE, bad], "irr_after_tax", seed=1, executor=serial)
        with self.assertRaises(FileNotFoundError):
            propsim.simulate_many([OFFICE, OFFICE.with_name("nope.json")], "irr_after_tax", seed=1, executor=serial)
        with self.assertRaisesRegex(ValueError, "unknown measure"):
            propsim.simulate_many([OFFICE], "irr", seed=1, executor=serial)
        self.assertEqual(serial.calls, 0)


if __name__ == "__main__":
    unittest.main()
