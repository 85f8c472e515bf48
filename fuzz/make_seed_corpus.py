#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/: for
tester2 in the byte layout of simulation_input.h, for census_lookup codes of
four bytes, for the table converter slices of the shipped table, for the
scenario reader the example scenarios and small variants. Run it again after
a change of a layout or of the shipped files."""
import glob
import math
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
NO_SOLUTION = -100000000.0001


def d(x):
    return struct.pack('<d', x)


def i(x):
    return struct.pack('<i', x)


def constant(v):
    return b'\x00' + d(v)


def growing(start, growth):
    return b'\x01' + d(start) + d(growth)


def raw(values):
    return b'\x02' + b''.join(d(v) for v in values)


def loan_series():
    balance, interest, debt, basis, depreciation = 750000.0, [], [], [], 0.0
    for _ in range(30):
        due = balance * 0.07
        interest.append(due)
        balance = balance + due - 60439.0
        debt.append(max(balance, 0.0))
        depreciation += 29090.0
        basis.append(depreciation)
    return interest, debt, basis


def example(entry=2, seed=2024, measure=1, years=10, price=1000000.0,
            volatilities=(0.1, 0.15, 0.1, 0.2), results=constant(0.0), **over):
    interest, debt, basis = loan_series()
    scalars = dict(reserve_rate=0.03, initial_reserve=20000.0, shortfall=1, capital=1,
                   floor=0.0, income_tax=0.35, gains=0.15, recapture=0.25,
                   acquisition=20000.0, selling=0.06, financing=15000.0, loan=750000.0,
                   discount=0.1, reserved_a=0.0, reserved_b=0.0)
    scalars.update(over)
    s = scalars
    head = bytes([entry]) + struct.pack('<I', seed)
    head += d(price) + d(s['reserve_rate']) + d(s['initial_reserve'])
    head += i(s['shortfall']) + i(s['capital'])
    head += b''.join(d(s[k]) for k in ('floor', 'income_tax', 'gains', 'recapture',
                                       'acquisition', 'selling', 'financing', 'loan',
                                       'discount', 'reserved_a', 'reserved_b'))
    head += i(years) + b''.join(d(v) for v in volatilities) + i(measure)
    series = [growing(120000.0, 0.03), growing(6000.0, 0.03), growing(1030000.0, 0.03),
              growing(38000.0, 0.025), growing(38000.0, 0.025), constant(5000.0),
              raw(interest), constant(29090.0), constant(500.0), raw(debt), raw(basis),
              constant(0.0), constant(0.0)]
    return head + results + b''.join(series)


def cycle(values):
    return b'\x02' + bytes([len(values) - 1]) + b''.join(d(v) for v in values)


def awkward(choices):
    return b'\x03' + bytes([len(choices) - 1]) + bytes(choices)


seeds = {}
for measure in range(1, 6):
    for years in (1, 10, 30):
        seeds[f'measure{measure}_years{years}'] = example(measure=measure, years=years)
seeds['tester2_irr'] = example(entry=0, measure=3)
seeds['callback_npv'] = example(entry=1, measure=1, years=30)
seeds['years_0'] = example(measure=3, years=0)
seeds['years_31'] = example(measure=1, years=31)
seeds['measure_0_ramp'] = example(measure=0, results=b'\x01' + d(0.0) + d(1.0))
seeds['measure_6_two_values'] = example(measure=6, results=cycle([0.0, 24.0]))
# Eight equally filled bins: their shares add up to a hair above 1.
seeds['measure_7_eight_bins'] = example(measure=7, results=cycle([0.0, 3.0, 6.0, 9.0, 12.0, 15.0, 18.0, 21.0]))
seeds['measure_0_awkward'] = example(measure=0, results=awkward(list(range(16))))
seeds['nan_volatility'] = example(volatilities=(math.nan, 0.1, math.inf, -0.5))
seeds['zero_and_negative_volatility'] = example(volatilities=(0.0, -0.2, 0.0, -3.0), measure=5)
seeds['huge_price'] = example(entry=1, price=1.5e300, measure=2)
seeds['nan_discount'] = example(discount=math.nan, measure=1)
seeds['minus_one_discount'] = example(discount=-1.0, measure=2)


def write_corpus(target, files):
    out = os.path.join(HERE, 'corpus', target)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


write_corpus('tester2', seeds)


def codes(*cs):
    return b''.join(i(c) for c in cs)


write_corpus('census_lookup', {
    'first_and_last_keys': codes(601, 99950),
    'absent_codes': codes(605, 600, 0, -1, 99951, 100000),
    'rows_with_gaps': codes(1244, 8625, 94027, 10165, 4762, 22954),
    'int_ends': codes(-2**31, 2**31 - 1),
})

with open(os.path.join(ROOT, 'zipstats', 'data', 'areas.csv'), 'rb') as f:
    table = f.read().split(b'\n')
header, rows = table[0], [r for r in table[1:] if r]
write_corpus('table_converter', {
    'header_only': header + b'\n',
    'first_rows': b'\n'.join([header] + rows[:20]) + b'\n',
    'last_rows_crlf': b'\r\n'.join([header] + rows[-10:]) + b'\r\n',
    'rows_with_gaps': b'\n'.join([header] + [r for r in rows if r.endswith(b',,')][:10]) + b'\n',
    'keys_out_of_order': b'\n'.join([header, rows[5], rows[2]]) + b'\n',
    'bad_number': b'\n'.join([header, rows[0].replace(b'0.109', b'0.1x9')]) + b'\n',
})

scenarios = {os.path.basename(p): open(p, 'rb').read()
             for p in sorted(glob.glob(os.path.join(ROOT, 'examples', '*.json')))}
scenarios['measure_by_number_with_comment'] = b"""{
  // a comment
  "measure": 3, "holding_years": 30, "purchase_price": 1e6,
  "gross_income": {"start": 100000, "growth": 0.03},
  "market_value": {"value": 1.5e6, "years": 10},
  "basis_reduction_a": {"start": 1000, "step": 1000}
}"""
scenarios['series_referring_to_blocks'] = b"""{
  "loan": {"amount": 900000, "rate": 0.0675, "years": 30, "points": 0.015},
  "depreciation": {"basis": 979200, "years": 27.5},
  "cash_expense": {"sum": [{"start": 48000, "growth": 0.03}, {"loan": "payment"}]},
  "debt_balance": {"loan": "balance"}, "basis_reduction_a": {"depreciation": "total"}
}"""
scenarios['duplicate_field'] = b'{"loan_amount": 1, "loan_amount": 2}'
scenarios['malformed'] = b'{"purchase_price": [1, 2,\n  }'
write_corpus('scenario_reader', scenarios)
