"""load_scenario and expand read files as the propsim program does: the same
values, the same refusals with the same messages."""

import json
import math
import tempfile
import unittest
import warnings
from fractions import Fraction
from pathlib import Path

from hypothesis import HealthCheck, given, settings, strategies as st

import propsim
from support import APARTMENTS, EXAMPLES, OFFICE, PROGRAM, run_program

EIGHT_UNITS = EXAMPLES / "eight-units-loan.json"


@unittest.skipUnless(PROGRAM, "PROPSIM_PROGRAM is not set")
class SameAsTheProgram(unittest.TestCase):
    def test_every_example_reads_to_the_inputs_the_program_simulated(self):
        for example in sorted(EXAMPLES.glob("*.json")):
            with self.subTest(example.name), tempfile.TemporaryDirectory() as folder:
                finished = run_program("run", str(example), "--seed", "1", "--json", "out.json", folder=folder)
                self.assertEqual(finished.returncode, 0, finished.stderr)
                inputs = json.loads((Path(folder) / "out.json").read_text())["runs"][0]["inputs"]
                scenario = propsim.load_scenario(example)
                self.assertEqual(scenario.file, str(example))
                self.assertEqual(dict(scenario, measure=scenario.measure or inputs["measure"]),
                                 {k: tuple(v) if isinstance(v, list) else v for k, v in inputs.items()})
                self.assertEqual(propsim.expand(example), propsim.expand(example.read_text()))

    def test_refusals_carry_the_programs_messages(self):
        text = OFFICE.read_text()
        edits = [
            ('"holding_years": 10,', '"holding_years": 10,,'),                      # malformed JSON
            ('"loan_amount":', '"loan_amout":'),                                      # unknown field
            ('"discount_rate": 0.09,', ''),                                           # missing field
            ('249729, 253089', '253089'),                                             # 29 numbers
            ('{"start": 312000, "growth": 0.025}', '{"start": 312000, "grow": 0.025}'),  # bad rule
            ('"holding_years": 10', '"holding_years": 31'),                            # out of range
            ('"measure": "irr_after_tax"', '"measure": "irr"'),                        # unknown measure
            ('"currency": "USD",', '"currency": "USD", "currency": "EUR",'),          # given twice
            ('{\n', '[\n'),                                                            # not an object
            ('{"start": 312000, "growth": 0.025}', '{"start": 1e308, "growth": 1}'),  # overflows
        ]
        with tempfile.TemporaryDirectory() as folder:
            for old, new in edits:
                with self.subTest(new):
                    self.assertIn(old, text)
                    (Path(folder) / "case.json").write_text(text.replace(old, new, 1))
                    finished = run_program("run", "case.json", folder=folder)
                    self.assertEqual(finished.returncode, 2)
                    self.assertTrue(finished.stderr.startswith("propsim: case.json"), finished.stderr)
                    after_name = finished.stderr.removeprefix("propsim: case.json").rstrip("\n")
                    with self.assertRaises(ValueError) as raised:
                        propsim.load_scenario(Path(folder) / "case.json")
                    self.assertEqual(str(raised.exception), str(Path(folder) / "case.json") + after_name)
                    # Without a file: "LINE:COLUMN: reason", or the bare reason.
                    with self.assertRaises(ValueError) as raised:
                        propsim.load_scenario(text.replace(old, new, 1))
                    self.assertEqual(str(raised.exception), after_name.removeprefix(":").removeprefix(" "))

    def test_bytes_that_are_not_utf8_get_the_programs_message(self):
        text = OFFICE.read_bytes()
        edits = [
            (b'"loan_amount":', b'"loan_\xffamount":'),                  # in a key
            (b'"currency": "USD"', b'"currency": "US\xed\xa0\x80"'),   # a lone surrogate in a value
            (b'"name": "', b'"name": "\xc0\xaf'),                       # an overlong form
        ]
        with tempfile.TemporaryDirectory() as folder:
            for old, new in edits:
                with self.subTest(new):
                    self.assertIn(old, text)
                    (Path(folder) / "case.json").write_bytes(text.replace(old, new, 1))
                    finished = run_program("run", "case.json", folder=folder)
                    self.assertEqual(finished.returncode, 2)
                    with self.assertRaises(ValueError) as raised:
                        propsim.load_scenario(text.replace(old, new, 1))
                    self.assertNotIsInstance(raised.exception, UnicodeError)
                    self.assertIn("\\x", str(raised.exception))
                    self.assertEqual("propsim: case.json:" + str(raised.exception) + "\n", finished.stderr)

    def test_input_past_the_programs_limit_is_refused_without_reading_on(self):
        finished = run_program("run", "/dev/zero", folder=".")
        self.assertEqual(finished.returncode, 2)
        with self.assertRaises(ValueError) as raised:
            propsim.load_scenario("/dev/zero")  # an endless stream: read no further than the limit
        self.assertEqual("propsim: " + str(raised.exception) + "\n", finished.stderr)
        limit = 16 << 20
        with tempfile.TemporaryDirectory() as folder:
            large = Path(folder) / "large.json"
            with open(large, "wb") as f:
                f.truncate(limit + 1)
            with self.assertRaisesRegex(ValueError, f"^cannot read {large}: it is larger than 16 MiB"):
                propsim.load_scenario(large)
        with self.assertRaisesRegex(ValueError, "^cannot read the scenario: it is larger than 16 MiB"):
            propsim.load_scenario(b" " * (limit + 1))


@unittest.skipUnless(PROGRAM, "PROPSIM_PROGRAM is not set")
@unittest.skipUnless(PROGRAM, "PROPSIM_PROGRAM is not set")
class PropertyDescriptions(unittest.TestCase):
    def test_init_is_the_programs_starter_file_and_runs_as_written(self):
        with tempfile.TemporaryDirectory() as folder:
            written = run_program("init", folder=folder)
            self.assertEqual(written.returncode, 0, written.stderr)
            path = Path(folder) / "starter.json"
            self.assertEqual(propsim.init(path), written.stdout)
            self.assertEqual(path.read_text(), written.stdout)
            ran = run_program("run", "starter.json", "--seed", "4", "--json", "out.json", "--quiet", folder=folder)
            self.assertEqual(ran.returncode, 0, ran.stderr)
            program_run = json.loads((Path(folder) / "out.json").read_text())["runs"][0]
            result = propsim.simulate(propsim.load_scenario(propsim.init(), strict=True), seed=4)
            self.assertEqual((result.measure, result.mean), (program_run["measure"], program_run["mean"]))

            path.write_text("{}")
            with self.assertRaises(FileExistsError):
                propsim.init(path)
            self.assertEqual(path.read_text(), "{}")

    def test_expand_is_the_programs_and_runs_to_the_same_bits(self):
        with tempfile.TemporaryDirectory() as folder:
            starter = Path(folder) / "starter.json"
            propsim.init(starter)
            described = [e for e in sorted(EXAMPLES.glob("*.json")) if "property" in json.loads(e.read_text())]
            self.assertTrue(described)
            for source in described + [starter]:
                with self.subTest(source.name):
                    finished = run_program("expand", str(source), "-o", "expanded.json", folder=folder)
                    self.assertEqual(finished.returncode, 0, finished.stderr)
                    expanded = propsim.expand(source)
                    self.assertEqual(expanded, json.loads((Path(folder) / "expanded.json").read_text()))
                    self.assertNotIn("property", expanded)
                    for measure in propsim.MEASURES:
                        # All but where the scenario came from.
                        runs = [propsim.simulate(s, measure, seed=9) for s in (expanded, source)]
                        self.assertEqual(*[{n: getattr(r, n) for n in r.__slots__ if n != "file"} for r in runs])


class Warnings(unittest.TestCase):
    def test_the_programs_warnings_as_warnings_or_with_strict_as_errors(self):
        text = EIGHT_UNITS.read_text().replace('"discount_rate": 0.08', '"discount_rate": 8')
        with tempfile.TemporaryDirectory() as folder:
            case = Path(folder) / "case.json"
            case.write_text(text)
            warned = run_program("expand", "case.json", folder=folder)
            refused = run_program("proforma", "case.json", "--strict", folder=folder)
            with self.assertWarns(propsim.PlausibilityWarning) as caught:
                scenario = propsim.load_scenario(case)
            with self.assertRaises(ValueError) as raised:
                propsim.load_scenario(case, strict=True)
            with self.assertWarns(propsim.PlausibilityWarning) as caught_without_file:
                propsim.simulate(text, "npv_after_tax", seed=1)
        self.assertEqual(warned.stderr, f"propsim: case.json: warning: {str(caught.warning).split(': ', 1)[1]}\n")
        self.assertEqual(str(caught.warning), f"{case}: discount_rate: 8 means 800%; did you mean 0.08?")
        self.assertEqual(refused.returncode, 2)
        self.assertEqual(refused.stderr, "propsim: " + str(raised.exception).replace(str(case), "case.json") + "\n")
        self.assertEqual(str(caught_without_file.warning), "discount_rate: 8 means 800%; did you mean 0.08?")
        self.assertEqual(scenario["discount_rate"], 8.0)  # nothing changed
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            propsim.simulate(scenario, "npv_after_tax", seed=1)  # read already: no second warning
            propsim.load_scenario(EIGHT_UNITS, strict=True)


class Sources(unittest.TestCase):
    def test_a_path_a_text_bytes_or_a_mapping(self):
        from_file = propsim.expand(OFFICE)
        self.assertEqual(propsim.expand(str(OFFICE)), from_file)
        self.assertEqual(propsim.expand(OFFICE.read_bytes()), from_file)
        self.assertEqual(propsim.expand("// the office\n" + OFFICE.read_text()), from_file)
        self.assertEqual(propsim.expand(json.loads(OFFICE.read_text())), from_file)
        self.assertIs(propsim.load_scenario(propsim.load_scenario(OFFICE)).file, str(OFFICE))

    def test_a_scenario_made_from_fields_or_unpickled_simulates_as_the_loaded_one(self):
        # A loaded scenario keeps its inputs packed for the library; one made
        # from fields, or read back from a pickle (which leaves the packing,
        # in this machine's layout, out), packs them when it is simulated.
        import pickle
        loaded = propsim.load_scenario(OFFICE)
        expected = propsim.simulate(loaded, "npv_after_tax", seed=9)
        for other in (propsim.Scenario(loaded, loaded.file), pickle.loads(pickle.dumps(loaded))):
            self.assertEqual(other, loaded)
            self.assertEqual(propsim.simulate(other, "npv_after_tax", seed=9), expected)

    def test_rules_give_thirty_numbers(self):
        expanded = propsim.expand(OFFICE)
        self.assertEqual(len(expanded["gross_income"]), propsim.YEAR_COUNT)
        self.assertEqual(expanded["gross_income"][0], 312000.0)
        self.assertEqual(expanded["gross_income"][1], 312000.0 * 1.025)
        self.assertEqual(expanded["depreciation_deduction"], [50215.0] * propsim.YEAR_COUNT)
        self.assertEqual(expanded["basis_reduction_a"][2], 3 * 50215.0)
        json.dumps(expanded)  # ready for a file

    def test_a_file_that_cannot_be_read_is_an_os_error(self):
        with tempfile.TemporaryDirectory() as folder:
            with self.assertRaises(FileNotFoundError):
                propsim.load_scenario(Path(folder) / "nope.json")
            with self.assertRaises(FileNotFoundError):
                propsim.load_scenario(str(Path(folder) / "nope.json"))
            with self.assertRaises(IsADirectoryError):
                propsim.load_scenario(folder)

    def test_values_json_cannot_hold_name_the_field(self):
        scenario = json.loads(OFFICE.read_text())
        cases = [
            (dict(scenario, purchase_price=math.nan), ValueError,
             "purchase_price: expected a finite number, found nan"),
            (dict(scenario, gross_income=[1.0] * 29 + [math.inf]), ValueError,
             r"gross_income\[29\]: expected a finite"),
            (dict(scenario, market_value={"start": object()}), TypeError, "market_value.start: expected a number"),
            (dict(scenario, price_volatility=1j), TypeError, "price_volatility: expected a number"),
        ]
        for mapping, error, message in cases:
            with self.subTest(message), self.assertRaisesRegex(error, message):
                propsim.load_scenario(mapping)
        with self.assertRaisesRegex(TypeError, "a scenario is a Scenario, a mapping"):
            propsim.load_scenario(42)

    def test_numpy_values_are_numbers(self):
        import numpy
        scenario = dict(json.loads(OFFICE.read_text()), gross_income=numpy.linspace(3e5, 4e5, 30),
                        holding_years=numpy.int64(10))
        self.assertEqual(propsim.expand(scenario)["gross_income"], numpy.linspace(3e5, 4e5, 30).tolist())

    def test_scenario_is_a_read_only_mapping_that_prints_briefly(self):
        office = propsim.load_scenario(OFFICE)
        self.assertEqual(office.name, "Suburban office building, 70% loan and a reserve")
        self.assertEqual(office.measure, "irr_after_tax")
        self.assertIsNone(propsim.load_scenario({k: v for k, v in office.items() if k != "measure"}).measure)
        self.assertEqual(repr(office), f"Scenario(name={office.name!r}, file={str(OFFICE)!r}, "
                                       "purchase_price=2400000.0, holding_years=10)")
        with self.assertRaises(TypeError):
            office["purchase_price"] = 1.0
        changed = propsim.load_scenario(dict(office, purchase_price=2e6))
        self.assertEqual(changed["purchase_price"], 2e6)
        self.assertEqual(changed["gross_income"], office["gross_income"])


# A scenario file with every series as a random rule or list of numbers
# (simplest first, for Hypothesis to shrink towards).
_number = st.floats(min_value=-1e9, max_value=1e9, allow_nan=False, allow_infinity=False)
_rate = st.floats(min_value=-0.2, max_value=0.2, allow_nan=False)
_ending = st.one_of(st.just({}), st.builds(lambda y: {"years": y}, st.integers(1, 30)),
                    st.builds(lambda y, t: {"years": y, "then": t}, st.integers(1, 30), _number))
_rule = st.one_of(
    st.builds(lambda v, e: {"value": v, **e}, _number, _ending),
    st.builds(lambda s, g, e: {"start": s, "growth": g, **e}, _number, _rate, _ending),
    st.builds(lambda s, d, e: {"start": s, "step": d, **e}, _number, _number, _ending),
    st.lists(_number, min_size=30, max_size=30),
)


_loan: st.SearchStrategy[dict[str, float]] = st.fixed_dictionaries(
    # A rate so small that 1 plus the rate of one period is 1 has no schedule
    # (0 is its own case): such rates are left out.
    {"amount": st.floats(1e4, 5e6), "rate": st.one_of(st.just(0.0), st.floats(1e-6, 0.15)),
     "years": st.integers(1, 40)},
    optional={"payments_per_year": st.sampled_from([1, 2, 4, 12])})
_depreciation = st.fixed_dictionaries({"basis": st.floats(0, 5e6),
                                       "years": st.floats(0.5, 40).map(lambda y: round(y * 2) / 2)})


@st.composite
def _scenarios(draw):
    """The apartments at library level with every series a random rule, and
    perhaps a loan and depreciation that some series refer to (loan_amount
    then follows)."""
    base = propsim.expand(APARTMENTS)
    for name in propsim.simulation.SERIES_FIELDS:
        base[name] = draw(_rule)
    base["purchase_price"] = draw(_number)
    base["holding_years"] = draw(st.integers(1, 30))
    if draw(st.booleans()):
        base["loan"] = draw(_loan)
        del base["loan_amount"]
        base["interest_deduction"] = {"loan": "interest"}
        base["debt_balance"] = {"loan": "balance"}
        base["cash_expense"] = {"sum": [draw(_rule), {"loan": draw(st.sampled_from(["payment", "principal"]))}]}
    if draw(st.booleans()):
        base["depreciation"] = draw(_depreciation)
        base["depreciation_deduction"] = {"depreciation": "amount"}
        base["basis_reduction_a"] = {"depreciation": "total"}
    return base


def _exact_loan_years(amount, rate, years, payments_per_year):
    """The loan's payment, interest, principal and balance at each year's end,
    in exact rational arithmetic from the doubles given, period by period:
    each period's interest is the period rate on the balance owed."""
    r = Fraction(rate) / payments_per_year
    periods = round(years * payments_per_year)
    owed = Fraction(amount)
    payment = owed / periods if r == 0 else owed * r / (1 - (1 + r) ** -periods)
    paid = 0
    out = {part: [] for part in ("payment", "interest", "principal", "balance")}
    for _ in range(propsim.YEAR_COUNT):
        interest = principal = Fraction(0)
        year_payments = min(payments_per_year, periods - paid)
        for _ in range(year_payments):
            period_interest = r * owed
            interest += period_interest
            principal += payment - period_interest
            owed -= payment - period_interest
        paid += year_payments
        for part, value in (("payment", payment * year_payments), ("interest", interest),
                            ("principal", principal), ("balance", owed)):
            out[part].append(value)
    return out


class LoanSchedules(unittest.TestCase):
    def test_every_rate_the_reader_takes_gives_the_exact_schedule_to_the_cent(self):
        # High rates over long terms, where the balance is a small difference
        # of large powers, and a shrinking balance at a negative rate.
        cases = [(900000, 0.0675, 30, 12), (900000, 0.75, 30, 12), (900000, 0.99, 30, 12),
                 (900000, 1.0, 30, 12), (1680000, 0.99, 25, 1), (250000, 1.0, 7, 4),
                 (900000, 0.99, 40, 12), (900000, -0.5, 30, 12)]
        parts = {"payment": "cash_expense", "interest": "interest_deduction",
                 "principal": "amortization_deduction", "balance": "debt_balance"}
        for amount, rate, years, per_year in cases:
            scenario = json.loads(OFFICE.read_text())  # written at library level
            del scenario["loan_amount"]  # the loan's own
            scenario["loan"] = {"amount": amount, "rate": rate, "years": years, "payments_per_year": per_year}
            scenario.update({field: {"loan": part} for part, field in parts.items()})
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", propsim.PlausibilityWarning)  # such rates are implausible
                expanded = propsim.expand(scenario)
            exact = _exact_loan_years(amount, rate, years, per_year)
            for part, field in parts.items():
                for year in range(propsim.YEAR_COUNT):
                    with self.subTest(rate=rate, years=years, per_year=per_year, part=part, year=year + 1):
                        self.assertLess(abs(Fraction(expanded[field][year]) - exact[part][year]), Fraction(1, 200))


class RoundTrip(unittest.TestCase):
    @settings(max_examples=60, deadline=None, database=None,
              suppress_health_check=[HealthCheck.large_base_example, HealthCheck.too_slow])
    @given(_scenarios())
    def test_expand_reads_back_to_the_same_scenario(self, scenario):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", propsim.PlausibilityWarning)  # random figures are implausible
            self.check_round_trip(scenario)

    def check_round_trip(self, scenario):
        expanded = propsim.expand(scenario)
        self.assertTrue(all(len(expanded[name]) == propsim.YEAR_COUNT for name in propsim.simulation.SERIES_FIELDS))
        self.assertEqual(propsim.load_scenario(json.dumps(expanded)), propsim.load_scenario(scenario))
        self.assertEqual(propsim.expand(expanded), expanded)


if __name__ == "__main__":
    unittest.main()
