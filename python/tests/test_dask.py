"""simulate_many on a local Dask cluster of two worker processes gives the same
bits as serially and on threads."""

import logging
import os
import unittest
from concurrent.futures import ThreadPoolExecutor

import propsim
from test_batches import InCaller, portfolio


class OnADaskCluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import distributed
        cls.cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                               dashboard_address=None, silence_logs=logging.ERROR)
        cls.client = distributed.Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()

    def test_the_same_bits_as_serially_and_on_threads(self):
        scenarios = portfolio()
        serial = propsim.simulate_many(scenarios, "irr_after_tax", seed=2024, executor=InCaller())
        with ThreadPoolExecutor(max_workers=2) as threads:
            threaded = propsim.simulate_many(scenarios, "irr_after_tax", seed=2024, executor=threads)
        with self.client.get_executor() as dask:
            distributed_results = propsim.simulate_many(scenarios, "irr_after_tax", seed=2024, executor=dask)
        self.assertEqual(threaded, serial)
        self.assertEqual(distributed_results, serial)
        for a, b in zip(distributed_results, serial):
            self.assertEqual(a.trial_results.tobytes(), b.trial_results.tobytes())

    def test_the_simulations_ran_in_the_worker_processes(self):
        propsim.simulate_many(portfolio(), "npv_after_tax", seed=1, executor=self.client.get_executor())
        loaded = self.client.run(_library_loaded)
        self.assertEqual(len(loaded), 2)
        self.assertNotIn(os.getpid(), {pid for pid, _ in loaded.values()})
        self.assertTrue(any(has_library for _, has_library in loaded.values()), loaded)


def _library_loaded():
    """This process's id, and whether libpropsim is mapped into it."""
    with open("/proc/self/maps") as maps:
        return os.getpid(), "libpropsim" in maps.read()


if __name__ == "__main__":
    unittest.main()
