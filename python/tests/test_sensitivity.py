"""sensitivity() is the program's `propsim sensitivity --json`, key for key."""

import json
import tempfile
import unittest
from pathlib import Path

import propsim
from support import EXAMPLES, OFFICE, PROGRAM, run_program

EIGHT_UNITS = EXAMPLES / "eight-units-loan.json"


@unittest.skipUnless(PROGRAM, "PROPSIM_PROGRAM is not set")
class Sensitivity(unittest.TestCase):
    def test_the_programs_document_and_the_runs_base(self):
        with tempfile.TemporaryDirectory() as folder:
            finished = run_program("sensitivity", str(EIGHT_UNITS), "--seed", "3", "--change", "0.2",
                                   "--json", "out.json", folder=folder)
            self.assertEqual(finished.returncode, 0, finished.stderr)
            document = json.loads((Path(folder) / "out.json").read_text())
        record = propsim.sensitivity(EIGHT_UNITS, seed=3, change=0.2, threads=2)
        self.assertEqual(dict(record), document)
        self.assertEqual(list(record), list(document))
        self.assertEqual(record["base"]["mean"], propsim.simulate(EIGHT_UNITS, record["measure"], seed=3).mean)
        self.assertEqual(propsim.sensitivity(propsim.load_scenario(EIGHT_UNITS), seed=3, change=0.2)["inputs"],
                         document["inputs"])

    def test_points_move_a_property_descriptions_rates_as_the_program_does(self):
        with tempfile.TemporaryDirectory() as folder:
            finished = run_program("sensitivity", str(EIGHT_UNITS), "--seed", "3", "--points", "0.02",
                                   "--json", "out.json", folder=folder)
            self.assertEqual(finished.returncode, 0, finished.stderr)
            document = json.loads((Path(folder) / "out.json").read_text())
        record = propsim.sensitivity(EIGHT_UNITS, seed=3, points=0.02, threads=2)
        self.assertEqual(dict(record), document)
        self.assertEqual(record["points"], 0.02)

    def test_no_change_runs_only_the_base(self):
        record = propsim.sensitivity(OFFICE, "npv_after_tax", seed=1, change=0)
        self.assertEqual(record["inputs"], [])
        self.assertIn("purchase_price", record["no_effect"])
        self.assertIn("gross_income", record["no_effect"])

    def test_bad_arguments_name_what_is_wrong(self):
        with self.assertRaisesRegex(ValueError, "^change: a relative change from 0 to 1"):
            propsim.sensitivity(OFFICE, seed=1, change=1.5)
        with self.assertRaisesRegex(TypeError, "^change: "):
            propsim.sensitivity(OFFICE, seed=1, change="10%")
        with self.assertRaisesRegex(ValueError, "^points: "):
            propsim.sensitivity(EIGHT_UNITS, seed=1, points=2)
        with self.assertRaisesRegex(TypeError, "^points: "):
            propsim.sensitivity(EIGHT_UNITS, seed=1, points="1pt")
        with self.assertRaisesRegex(ValueError, "unknown measure"):
            propsim.sensitivity(OFFICE, "irr", seed=1)
        with self.assertRaisesRegex(TypeError, "^threads: "):
            propsim.sensitivity(OFFICE, seed=1, threads=0)
        with self.assertRaises(FileNotFoundError):
            propsim.sensitivity(OFFICE.with_name("nope.json"), seed=1)

    def test_the_dataframe_view_has_a_row_per_input_in_order(self):
        record = propsim.sensitivity(OFFICE, seed=4)
        frame = record.to_dataframe()
        self.assertEqual(frame["field"].tolist(), [m["field"] for m in record["inputs"]])
        self.assertEqual(list(frame.columns)[:5], ["field", "low_value", "high_value", "low_mean", "low_P5"])
        self.assertEqual(frame.loc[0, "high_share_below_threshold"],
                         record["inputs"][0]["high"]["share_below_threshold"])
        self.assertRegex(repr(record), r"^Sensitivity\(measure='irr_after_tax', change=0.1, seed=4, base_mean=0\.")


if __name__ == "__main__":
    unittest.main()
