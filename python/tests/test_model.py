"""The rules of docs/model.md, written out here as the document states them,
against the library: the base case year by year, its NPV and IRR, a whole
simulation's trials and statistics, and the document's worked example to the
cent. A rule that changes in the library or in the document fails here."""

import bisect
import json
import math
import re
import unittest

import propsim
from support import EXAMPLES, REPOSITORY

MODEL = REPOSITORY / "docs" / "model.md"
NO_SOLUTION = propsim.NO_SOLUTION
YEARS = propsim.YEAR_COUNT
EXAMPLE_FILES = sorted(EXAMPLES.glob("*.json"))


def running_sum(values):
    sums, total = [], None
    for v in values:
        total = v if total is None else total + v
        sums.append(total)
    return sums


def project(s, income=1.0, loss=1.0, value=1.0, price=1.0):
    """The initial investment and every year held and sold, by the document's
    formulas; the four factors shock the inputs as a trial does."""
    gross_income = [income * v for v in s["gross_income"]]
    income_loss = [loss * v for v in s["income_loss"]]
    market_value = [value * v for v in s["market_value"]]
    purchase_price = price * s["purchase_price"]
    cumulative_capital = running_sum(s["capital_addition"])
    unamortized_cost = [s["financing_cost"] - c for c in running_sum(s["amortization_deduction"])]

    initial_investment = (s["initial_reserve"] + purchase_price + s["financing_cost"] + s["acquisition_cost"]
                          - s["loan_amount"])
    years = []
    balance, carried = s["initial_reserve"], 0.0
    for i in range(YEARS):
        y = {}
        y["effective_income"] = gross_income[i] - income_loss[i]
        y["reserve_interest"] = s["reserve_rate"] * balance
        y["cash_before_reserve"] = (y["effective_income"] - s["cash_expense"][i] - s["capital_addition"][i]
                                    + y["reserve_interest"])
        a = s["draw_for_shortfall"] * y["cash_before_reserve"]
        b = (-s["capital_addition"][i]) * s["draw_for_capital"]
        m = a if b > a else b
        y["reserve_change"] = -balance if -balance > m else m
        y["reserve_end"] = y["reserve_change"] + balance
        balance = y["reserve_end"]

        amount = (y["effective_income"] - s["deductible_expense"][i] - s["interest_deduction"][i]
                  - s["depreciation_deduction"][i] - s["amortization_deduction"][i] + y["reserve_interest"])
        t = amount + carried
        floor = s["taxable_floor"]
        if floor < t:
            y["taxable_income"], y["suspended_loss"] = t, 0.0
        else:
            y["taxable_income"], y["suspended_loss"] = floor, carried + (amount - floor)
        carried = y["suspended_loss"]
        y["income_tax"] = y["taxable_income"] * s["income_tax_rate"]
        y["after_tax_cash_flow"] = y["cash_before_reserve"] - y["income_tax"] - y["reserve_change"]
        y["before_tax_cash_flow"] = y["cash_before_reserve"] - y["reserve_change"]

        y["selling_cost"] = market_value[i] * s["selling_cost_rate"]
        y["adjusted_basis"] = (y["selling_cost"] + (s["acquisition_cost"] + purchase_price) + cumulative_capital[i]
                               - s["basis_reduction_b"][i] - s["basis_reduction_a"][i])
        g = y["sale_gain"] = market_value[i] - y["adjusted_basis"]
        c = s["basis_reduction_b"][i] + s["basis_reduction_a"][i]
        d = s["sale_tax_adjustment"][i]
        income_rate, recapture_rate = s["income_tax_rate"], s["recapture_rate"]
        if i == 0 or g < 0:
            y["sale_tax"] = income_rate * g + d
        elif c < g:
            w = income_rate * g
            split = recapture_rate * c + (g - c) * s["capital_gains_rate"]
            y["sale_tax"] = (split if w > split else w) + d
        else:
            y["sale_tax"] = g * (recapture_rate if income_rate > recapture_rate else income_rate) + d
        y["sale_tax_saving"] = (unamortized_cost[i] - y["suspended_loss"]) * income_rate
        y["before_tax_proceeds"] = market_value[i] - y["selling_cost"] - s["debt_balance"][i] + y["reserve_end"]
        y["after_tax_proceeds"] = y["before_tax_proceeds"] - y["sale_tax"] + y["sale_tax_saving"]
        years.append(y)
    return initial_investment, years


def discount_factor(rate, year):
    base, factor, bits = 1.0 + rate, 1.0, year
    while True:
        if bits & 1:
            factor = factor * base
        bits >>= 1
        if bits == 0:
            return factor
        base = base * base


def npv(equity, flows, proceeds, rate):
    total = 0.0
    for k, flow in enumerate(flows, start=1):
        total = total + flow / discount_factor(rate, k)
    return (total - equity) + proceeds / discount_factor(rate, len(flows))


def irr(equity, flows, proceeds):
    """The document's search: widen from 0.1 and 0.3, then halve."""
    def f(rate):
        return npv(equity, flows, proceeds, rate)

    def clamp(rate):
        return -0.5 if rate < -0.5 else 100.0 if rate > 100.0 else rate

    lower, upper = 0.1, 0.3
    at_lower, at_upper = f(lower), f(upper)
    for _ in range(50):
        if at_lower * at_upper < 0:
            break
        if abs(at_upper) > abs(at_lower):
            lower = clamp(lower + 1.6 * (lower - upper))
            at_lower = f(lower)
        else:
            upper = clamp(upper + 1.6 * (upper - lower))
            at_upper = f(upper)
    if at_lower * at_upper > 0:
        return NO_SOLUTION
    start, step = (lower, upper - lower) if f(lower) < 0 else (upper, lower - upper)
    for _ in range(50):
        step = step * 0.5
        mid = start + step
        value = f(mid)
        if value <= 0:
            start = mid
        if abs(value) < 0.0001 or abs(step) < 0.0001:
            return mid
    return NO_SOLUTION


def holding_period(equity, years, holding_years, after_tax):
    side = "after_tax" if after_tax else "before_tax"
    flows = [y[side + "_cash_flow"] for y in years[:holding_years]]
    return equity, flows, years[holding_years - 1][side + "_proceeds"]


def exact_root(equity, flows, proceeds, low, high):
    """A rate where NPV changes sign, bisected as far as doubles go."""
    while True:
        mid = 0.5 * (low + high)
        if mid in (low, high):
            return mid
        if (npv(equity, flows, proceeds, mid) > 0) == (npv(equity, flows, proceeds, low) > 0):
            low = mid
        else:
            high = mid


def normal_quantile(p):
    low, high = -10.0, 10.0
    for _ in range(200):
        mid = 0.5 * (low + high)
        if 0.5 * math.erfc(-mid / math.sqrt(2.0)) < p:
            low = mid
        else:
            high = mid
    return 0.5 * (low + high)


QUANTILES = [round(normal_quantile((k + 1) / 1000) * 1000) / 1000 for k in range(999)]


def draws(seed, count):
    """The table's values of `count` draws after seeding, and their indices."""
    state = seed
    for _ in range(count):
        state = (state * 214013 + 2531011) % 2**32
        index = 998 * ((state >> 16) % 32768) // 32767
        yield index, QUANTILES[index]


class BaseCase(unittest.TestCase):
    def test_every_year_of_every_example_is_the_libraries_projection(self):
        for example in EXAMPLE_FILES:
            with self.subTest(example.name):
                equity, years = project(propsim.expand(example))
                document = propsim.proforma(example)
                self.assertEqual(equity, document["initial_investment"])
                for mine, theirs in zip(years, document["years"]):
                    # A property description's years add its own rows to the projection's.
                    if "sale" not in document:
                        self.assertEqual(set(theirs) - {"year"}, set(mine), theirs["year"])
                    self.assertEqual(mine, {k: theirs[k] for k in mine}, theirs["year"])

    def test_npv_and_irr_of_every_holding_period_are_the_libraries(self):
        for example in EXAMPLE_FILES:
            inputs = propsim.expand(example)
            equity, years = project(inputs)
            for holding_years in range(1, YEARS + 1):
                for measure, after_tax in (("irr_after_tax", True), ("irr_before_tax", False)):
                    with self.subTest(example.name, holding_years=holding_years, measure=measure):
                        document = propsim.proforma(dict(inputs, holding_years=holding_years), measure)
                        period = holding_period(equity, years, holding_years, after_tax)
                        self.assertEqual(npv(*period, inputs["discount_rate"]), document["npv"])
                        found = irr(*period)
                        self.assertEqual(found, NO_SOLUTION if document["irr"] is None else document["irr"])
                        if found != NO_SOLUTION:
                            # Within one last step of the search of a rate where NPV is zero.
                            root = exact_root(*period, found - 0.001, found + 0.001)
                            self.assertLess(abs(found - root), 0.0001)

    def test_an_irr_below_the_searchs_lower_bound_has_no_result(self):
        # Bought for cash, no income, no tax, sold after two years for a
        # fraction of the cost: IRRs of -56% and -45%.
        inputs = propsim.expand(EXAMPLES / "apartments-cash.json")
        for sale_price, below_bound in ((300000.0, True), (480000.0, False)):
            with self.subTest(sale_price=sale_price):
                scenario = dict(inputs, holding_years=2, income_loss=inputs["gross_income"],
                                cash_expense=[0.0] * YEARS, capital_addition=[0.0] * YEARS,
                                income_tax_rate=0.0, market_value=[sale_price] * YEARS)
                root = exact_root(*holding_period(*project(scenario), 2, True), -0.99, 0.0)
                self.assertEqual(root < -0.5, below_bound)
                found = propsim.proforma(scenario)["irr"]
                if below_bound:
                    self.assertIsNone(found)
                else:
                    self.assertLess(abs(found - root), 0.0001)


class Simulation(unittest.TestCase):
    def assertSameValues(self, found, expected, what):
        """Equal lists, reported by their first difference (a diff of
        10,000 values would take minutes)."""
        found, expected = list(found), list(expected)
        self.assertEqual(len(found), len(expected), what)
        for i, (a, b) in enumerate(zip(found, expected)):
            self.assertEqual(a, b, f"{what}[{i}]")

    def test_every_trial_and_statistic_follows_the_document(self):
        example = EXAMPLES / "eight-units-loan.json"
        inputs = propsim.expand(example)
        seed, holding_years = 11, inputs["holding_years"]
        lines = []
        result = propsim.simulate(example, "npv_after_tax", seed=seed, trace=lines.append)

        results = []
        shocks = list(draws(seed, 4 * propsim.TRIAL_COUNT))
        for trial in range(propsim.TRIAL_COUNT):
            drawn = shocks[4 * trial:4 * trial + 4]
            income, loss, value, price = (volatility * z + 1 for volatility, (_, z) in zip(
                (inputs["income_volatility"], inputs["loss_volatility"], inputs["value_volatility"],
                 inputs["price_volatility"]), drawn))
            equity, years = project(inputs, income, loss, value, price)
            results.append(npv(*holding_period(equity, years, holding_years, True), inputs["discount_rate"]))
            index, z = drawn[3]
            self.assertEqual(lines[3 * trial:3 * trial + 3],
                             ["Purchase Price = %g\n" % (price * inputs["purchase_price"]),
                              f"Random Number (4) = {index}\n", "Cume PDF (4) = %g\n" % z])

        ordered = sorted(results)
        self.assertSameValues(result.trial_results, ordered, "sorted results")
        counted = [r for r in ordered if r != NO_SOLUTION]
        highest = max([-1e10] + counted)
        lowest = min([1e10] + counted)
        width = (highest - lowest) / 24
        edges, centres = [lowest + width], [lowest + 0.5 * width]
        for _ in range(23):
            edges.append(edges[-1] + width)
            centres.append(centres[-1] + width)
        edges[-1] = edges[-1] + 0.01
        shares = [0.0] * 24
        total = 0.0
        for r in counted:
            k = min(bisect.bisect_right(edges, r), 23)
            shares[k] = shares[k] + 0.0001
            total = total + r
        self.assertSameValues(result.bin_centres, centres, "bin centres")
        self.assertSameValues(result.bin_shares, shares, "bin shares")
        self.assertEqual(result.mean_result, total / len(counted))
        self.assertSameValues(result.percentiles, [ordered[100 * p] for p in range(1, 100)], "percentiles")
        self.assertEqual(result.failure_flag, len(ordered) - len(counted) >= 99)


def worked_tables():
    """The amounts of the worked example's tables, {quantity: amount} each."""
    section = MODEL.read_text().split("## A worked example", 1)[1]
    tables, rows = [], {}
    for line in section.splitlines() + [""]:
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if line.startswith("| `"):
            rows[cells[0].strip("`")] = float(cells[-1].replace(",", "").replace("\N{MINUS SIGN}", "-"))
        elif rows and not line.startswith("|"):
            tables.append(rows)
            rows = {}
    return tables, section


def rule_years(rule, years):
    """The years of a series rule of the forms the examples use."""
    if "value" in rule:
        return [float(rule["value"])] * years
    out = [float(rule["start"])]
    while len(out) < years:
        out.append(out[-1] * (1.0 + rule["growth"]) if "growth" in rule else out[-1] + rule["step"])
    return out


def straight_line(basis, years):
    """basis / years in each full year, that share of it in a last part year."""
    full = basis / years
    return [full if years - n >= 1.0 else full * (years - n) if years - n > 0.0 else 0.0
            for n in range(YEARS)]


class PropertyRules(unittest.TestCase):
    def test_the_property_examples_derive_the_library_inputs_by_the_documents_rules(self):
        described = [e for e in EXAMPLE_FILES if "property" in json.loads(e.read_text())]
        self.assertEqual(len(described), 2)
        for example in described:
            with self.subTest(example.name):
                file = json.loads(example.read_text())
                p, loan = file["property"], file.get("loan")
                horizon = YEARS + 1 if "exit_cap_rate" in p else YEARS
                series = {name: rule_years(p[name], horizon) if name in p else [0.0] * horizon
                          for name in ("rent", "other_income", "operating_expenses", "capital_reserve")}
                vacancy = [float(p["vacancy"])] * horizon
                gross = [r + o for r, o in zip(series["rent"], series["other_income"])]
                loss = [v * r for v, r in zip(vacancy, series["rent"])]
                noi = [(g - l) - e for g, l, e in zip(gross, loss, series["operating_expenses"])]
                value = ([noi[n + 1] / p["exit_cap_rate"] for n in range(YEARS)] if "exit_cap_rate" in p
                         else rule_years(p["value"], YEARS))
                amount = loan["ltv"] * file["purchase_price"] if loan else 0.0
                cost = loan["points"] * amount if loan else 0.0
                basis = (file["purchase_price"] + file["acquisition_cost"]) * (1.0 - p["land_share"])
                depreciation = straight_line(basis, file["depreciation"]["years"])
                expanded = propsim.expand(example)
                if loan:
                    # The loan's schedule, as the reader gives it to a library-level file.
                    schedule = propsim.expand(dict(expanded, cash_expense={"loan": "payment"},
                                                   interest_deduction={"loan": "interest"},
                                                   debt_balance={"loan": "balance"}))
                    payments = schedule["cash_expense"]
                    self.assertEqual(expanded["interest_deduction"], schedule["interest_deduction"])
                    self.assertEqual(expanded["debt_balance"], schedule["debt_balance"])
                else:
                    payments = [0.0] * YEARS
                    self.assertEqual(expanded["interest_deduction"], [0.0] * YEARS)
                    self.assertEqual(expanded["debt_balance"], [0.0] * YEARS)
                expected = {
                    "gross_income": gross[:YEARS],
                    "income_loss": loss[:YEARS],
                    "market_value": value,
                    "deductible_expense": series["operating_expenses"][:YEARS],
                    "cash_expense": [e + m for e, m in zip(series["operating_expenses"], payments)],
                    "capital_addition": series["capital_reserve"][:YEARS],
                    "depreciation_deduction": depreciation,
                    "basis_reduction_a": running_sum(depreciation),
                    "amortization_deduction": straight_line(cost, loan["years"]) if loan else [0.0] * YEARS,
                    "basis_reduction_b": [0.0] * YEARS,
                    "sale_tax_adjustment": [0.0] * YEARS,
                    "loan_amount": amount,
                    "financing_cost": cost,
                }
                for name, figures in expected.items():
                    self.assertEqual(expanded[name], figures, name)


class WorkedExample(unittest.TestCase):
    def test_the_documents_figures_are_the_libraries_to_the_cent(self):
        example = EXAMPLES / "eight-units-loan.json"
        document = propsim.proforma(example)
        (start, first_year, sale), text = worked_tables()
        self.assertEqual(start, {"initial_investment": round(document["initial_investment"], 2)})
        for table, year in ((first_year, 1), (sale, document["holding_years"])):
            figures = document["years"][year - 1]
            self.assertEqual(table, {k: round(figures[k], 2) for k in table}, year)
        npv_text = re.search(r"NPV after tax at 8% is (\S+)\.", text).group(1)
        self.assertEqual(float(npv_text.replace(",", "").replace("\N{MINUS SIGN}", "-")),
                         round(document["npv"], 2))
        self.assertIn(f"the search's {document['irr']:.7f}", text)
        self.assertIn(f"IRR over the ten years is {100 * document['irr']:.2f}%", text)


if __name__ == "__main__":
    unittest.main()
