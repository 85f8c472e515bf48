#!/usr/bin/python3
"""Writes the specimen area table, zipstats/data/areas.csv.

The survey table itself cannot be shipped, so the library ships a specimen: the
nine documented sample rows exactly, and 32,029 other rows drawn here so that
every documented fact about the table holds exactly (row and key counts, the
lowest and highest value of each statistic with their row counts, medians,
the missing-value structure, the sums of shares 4 to 7, the negative ratios).
The drawn values are plausible but are not survey data.

The draw is deterministic: the script writes the same file, byte for byte, each
time it runs (the draws come from its own generator; only the last bits of the
platform's log and exp could ever move a value, and no check would let such a
move pass unseen). After drawing, the finished text is read back and every fact
is checked again from it, independently of how the rows were drawn; a failed
check stops the script before anything is written.

Run by a developer, not by the build:
    /usr/bin/python3 zipstats/generators/generate_sample_table.py [OUTPUT.csv]
Standard library only.
"""

import math
import os
import re
import sys

SEED = 0x5EED_A7EA_2010

# Every value is held as an integer count of units of its column's last decimal
# place (a share of 0.109 is 109, a ratio of -0.0146 is -146), so that counts,
# sums and medians are exact.


def statistic_names():
    """The statistics' names in output order, from the list in zipstats.h."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "include", "zipstats.h")
    with open(header, encoding="utf-8") as f:
        return re.findall(r"^\s*X\(\d+, (\w+),", f.read(), re.M)


HEADER = ",".join(["zip_code"] + statistic_names())

AREA_COUNT = 32038
KEYS_PER_RANGE = {(1, 999): 125, (1000, 9999): 2299, (10000, 99999): 29614}
FIRST_KEY, LAST_KEY = 601, 99950
KEYS_PRESENT, KEYS_ABSENT = (604, 606), (600, 605)


class Column:
    """What is documented about one statistic, in units of its last place."""

    def __init__(self, places, lowest, lowest_rows, highest, highest_rows,
                 median, missing, others=None, step=1, negative_rows=None):
        self.places = places
        self.lowest, self.lowest_rows = lowest, lowest_rows
        self.highest, self.highest_rows = highest, highest_rows
        # Range of every value other than the two end values; whole-number
        # columns reach both ends of it, the others lie strictly between.
        self.others = others or (lowest + 1, highest - 1)
        self.others_reach_bounds = others is not None
        self.step = step
        self.median = median
        self.missing = missing
        self.negative_rows = negative_rows


COLUMNS = [
    Column(0, 2499, 5, 200001, 10, 36205, 149, others=(3750, 200000)),
    Column(3, 0, 752, 1000, 12, 141, 97),
    Column(0, 99, 34, 2001, 33, 465, 1333, others=(100, 2000)),
    Column(3, 0, 14083, 1000, 15, 11, 680),
    Column(3, 0, 4257, 1000, 97, 190, 680),
    Column(3, 0, 1182, 1000, 453, 390, 680),
    Column(3, 0, 885, 1000, 702, 360, 680),
    Column(0, 9999, 76, 1000001, 45, 82700, 452, others=(10000, 996000), step=100),
    Column(3, 0, 2653, 1000, 9, 55, 149),
    Column(3, 0, 237, 1000, 66, 324, 149),
    Column(3, 0, 532, 1000, 97, 212, 148),
    Column(4, -1591, 1, 3010, 1, 307, 5301, negative_rows=1207),
    Column(4, -2676, 1, 3883, 1, 448, 4340, negative_rows=1756),
]
SHARE_GROUP = (3, 4, 5, 6)            # outputs 4 to 7: present together, sum to 1
SHARE_SUM_ROWS = {999: 4039, 1000: 22900, 1001: 4410, 1002: 9}
TUNING_ROUNDS = 8
WEIGHT_SPREAD = 0.55
MIRROR_STRIDE = 4
SAME_MISSING = [(0, 8, 9), SHARE_GROUP]   # outputs 1, 9, 10 and outputs 4 to 7
ALL_MISSING_ROWS = 93
ONLY_SHARE_2_ROWS = 55                # rows lacking output 11 that still hold output 2
COMPLETE_ROWS = 26512

N = None  # shorthand for a missing value in the sample rows
SAMPLE_ROWS = {
    601: [9888, 109, 249, 417, 129, 192, 262, 57200, 14, 838, 282, N, N],
    1012: [50938, 232, 594, 0, 300, 700, 0, 125400, 48, 175, 52, 403, 82],
    1244: [N] * 13,
    4762: [31000, 241, 99, 0, 407, 185, 407, 61200, 19, 425, 128, -1040, 242],
    8625: [N, 22, 575, 0, 1000, 0, 0, N, N, N, 1000, N, N],
    10165: [2499, 1000, 1875, 0, 0, 1000, 0, N, 0, 1000, 1000, N, N],
    22954: [20625, 118, N, 0, 429, 0, 571, 9999, 0, 667, 412, N, N],
    94027: [200001, 756, 2001, 0, 250, 125, 625, 1000001, 751, 23, 17, 767, 718],
    99950: [37708, 152, 246, 0, 409, 318, 273, N, 0, 476, 1000, -146, N],
}
ALL_MISSING_SAMPLE = 1244
LACKS_1_HAS_11_SAMPLE = 8625


class Random:
    """splitmix64: small, fast and the same on every platform."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def uniform(self):
        """A number strictly between 0 and 1."""
        return ((self.next64() >> 11) + 0.5) / float(1 << 53)

    def below(self, n):
        """An integer from 0 to n-1, without bias."""
        limit = (1 << 64) - (1 << 64) % n
        while True:
            x = self.next64()
            if x < limit:
                return x % n

    def normal(self):
        return math.sqrt(-2.0 * math.log(self.uniform())) * math.cos(2.0 * math.pi * self.uniform())

    def sample(self, population, k):
        """k distinct members of population, in a random order."""
        pool = list(population)
        if not 0 <= k <= len(pool):
            raise ValueError(f"cannot draw {k} of {len(pool)}")
        for i in range(k):
            j = i + self.below(len(pool) - i)
            pool[i], pool[j] = pool[j], pool[i]
        return pool[:k]


# ---------------------------------------------------------------------------
# Drawing

def draw_keys(rng):
    forced = set(SAMPLE_ROWS) | set(KEYS_PRESENT)
    keys = []
    for (low, high), count in KEYS_PER_RANGE.items():
        low, high = max(low, FIRST_KEY), min(high, LAST_KEY)
        mine = sorted(k for k in forced if low <= k <= high)
        candidates = [k for k in range(low, high + 1)
                      if k not in forced and k not in KEYS_ABSENT]
        keys += mine + rng.sample(candidates, count - len(mine))
    return sorted(keys)


def draw_missing(rng, keys, position):
    """For every row, the set of columns it lacks."""
    samples = {position[k] for k in SAMPLE_ROWS}
    free = [p for p in range(AREA_COUNT) if p not in samples]

    def sample_missing(column):
        return {position[k] for k, row in SAMPLE_ROWS.items() if row[column] is None}

    # Rows lacking output 11 lack everything, or everything but output 2.
    all_missing = {position[ALL_MISSING_SAMPLE]} | set(rng.sample(free, ALL_MISSING_ROWS - 1))
    only_share_2 = set(rng.sample([p for p in free if p not in all_missing], ONLY_SHARE_2_ROWS))
    lack_11 = all_missing | only_share_2
    others = [p for p in free if p not in lack_11]

    # Every other gap lies in a row that lacks output 12, or in one of a few
    # rows (`spread`) that hold output 12 but lack something else.
    lack_12_rest = COLUMNS[11].missing - len(lack_11)
    lack_12_samples = sample_missing(11) - lack_11
    lack_12 = lack_12_samples | set(rng.sample(others, lack_12_rest - len(lack_12_samples)))
    incomplete_rest = AREA_COUNT - COMPLETE_ROWS - len(lack_11)
    spread_samples = {p for p in samples - lack_12 - lack_11
                      if None in SAMPLE_ROWS[keys[p]]}
    spread_free = rng.sample([p for p in others if p not in lack_12],
                             incomplete_rest - lack_12_rest - len(spread_samples))
    # Each drawn spread row lacks one chosen output (13, 3, 8, the group 4 to 7,
    # or 2), so that every row of the spread is incomplete; the rest of each
    # gap is drawn from all incomplete rows. The quotas are a choice.
    spread_quota = [(12, 99), (2, 61), (7, 30), (3, 30), (1, 4)]
    assert sum(q for _, q in spread_quota) == len(spread_free)
    gaps = {}
    start = 0
    for column, quota in spread_quota:
        gaps[column] = set(spread_free[start:start + quota]) | (sample_missing(column) - lack_11)
        start += quota
    incomplete_free = sorted(p for p in lack_12 | set(spread_free) if p not in samples)
    for column, gap in gaps.items():
        # Rows lacking output 11 hold at most output 2.
        want = COLUMNS[column].missing - len(all_missing if column == 1 else lack_11)
        gap |= set(rng.sample([p for p in incomplete_free if p not in gap], want - len(gap)))

    missing = [set() for _ in range(AREA_COUNT)]
    for p in all_missing:
        missing[p] = set(range(13))
    for p in only_share_2:
        missing[p] = set(range(13)) - {1}
    for p in lack_12:
        missing[p].add(11)
    missing[position[LACKS_1_HAS_11_SAMPLE]] |= {0, 8, 9}
    for column, gap in gaps.items():
        for p in gap:
            missing[p] |= {column} if column != 3 else set(SHARE_GROUP)
    return missing


def fit_column(column, rows, latent, fixed, to_value, from_value):
    """Turns draws into the column's values, keeping their order: the lowest-
    drawn rows take the lowest value and the highest-drawn the highest; the
    draws of the rest are shifted so that the draw of the right rank lands on
    the median (and, for a ratio, scaled so that the right number fall below
    zero), mapped by to_value and rounded onto the column's grid. Rounding
    never carries a value across the median or across zero, so the counts on
    each side stay exact. Returns {row: value}."""
    facts = COLUMNS[column]
    values = dict(fixed)
    free = sorted((p for p in rows if p not in fixed), key=lambda p: latent[p])
    lowest_free = facts.lowest_rows - sum(v == facts.lowest for v in fixed.values())
    highest_free = facts.highest_rows - sum(v == facts.highest for v in fixed.values())
    for p in free[:lowest_free]:
        values[p] = facts.lowest
    for p in free[len(free) - highest_free:]:
        values[p] = facts.highest
    middle = free[lowest_free:len(free) - highest_free]

    # Middle rows [0, below) lie below the median, [len - above, len) above
    # it, and the one or two between hold it.
    limit = median_limit(len(rows))
    below = limit - sum(v < facts.median for v in values.values())
    above = limit - sum(v > facts.median for v in values.values())
    pin = latent[middle[below]]
    negatives = None
    if facts.negative_rows is not None:
        negatives = facts.negative_rows - sum(v < 0 for v in values.values())
        zero_at = (latent[middle[negatives - 1]] + latent[middle[negatives]]) / 2

        def place(x):
            return facts.median * (x - zero_at) / (pin - zero_at)
    else:
        def place(x):
            return to_value(x - pin + from_value(facts.median))

    low, high = facts.others
    for i, p in enumerate(middle):
        if below <= i < len(middle) - above:
            v = facts.median
        else:
            v = min(high, max(low, round(place(latent[p]) / facts.step) * facts.step))
        if negatives is not None:
            v = min(v, -1) if i < negatives else max(v, 0)
        values[p] = v
    if facts.others_reach_bounds:
        values[middle[0]], values[middle[-1]] = low, high
    return values


def median_limit(count):
    """How many values may lie on either side of the median and keep it there."""
    return (count - 1) // 2 if count % 2 else count // 2 - 1


def logistic(x):
    return 1.0 / (1.0 + math.exp(-x))


def logit(share):
    return math.log(share / (1.0 - share))


def draw_columns(rng, missing, position):
    table = [[None] * 13 for _ in range(AREA_COUNT)]
    fixed_positions = {position[k]: row for k, row in SAMPLE_ROWS.items()}

    def present(column):
        return [p for p in range(AREA_COUNT) if column not in missing[p]]

    def fixed(column):
        return {p: row[column] for p, row in fixed_positions.items() if row[column] is not None}

    # A shared factor of each area moves its three whole-number statistics
    # together, as such figures do.
    area_factor = [rng.normal() for _ in range(AREA_COUNT)]

    # Each draw is made on a scale where it spreads evenly (the logarithm of a
    # whole-number statistic, the log-odds of a share), around the median.
    def lognormal(median, sigma):
        weight = 0.7
        return lambda p: math.log(median) + sigma * (
            weight * area_factor[p] + math.sqrt(1.0 - weight * weight) * rng.normal())

    def share(median, spread):
        return lambda p: logit(median / 1000.0) + spread * rng.normal()

    def ratio(median, scale):
        # Skewed to the right, with a long tail both ways.
        return lambda p: median + scale * rng.normal() * (1.0 + 0.6 * abs(rng.normal()))

    amount = (math.exp, math.log)
    share_scale = (lambda x: 1000.0 * logistic(x), lambda v: logit(v / 1000.0))
    plain = (lambda x: x, lambda v: v)
    draws = {
        0: (lognormal(36205, 0.42), amount),
        1: (share(141, 0.75), share_scale),
        2: (lognormal(465, 0.45), amount),
        7: (lognormal(82700, 0.62), amount),
        8: (share(55, 1.25), share_scale),
        9: (share(324, 0.85), share_scale),
        10: (share(212, 0.95), share_scale),
        11: (ratio(307, 190), plain),
        12: (ratio(448, 300), plain),
    }
    for column, (draw, (to_value, from_value)) in draws.items():
        rows = present(column)
        latent = {p: draw(p) for p in rows}
        for p, v in fit_column(column, rows, latent, fixed(column), to_value, from_value).items():
            table[p][column] = v

    for p, shares in draw_share_group(rng, present(SHARE_GROUP[0]), fixed_positions).items():
        for column, v in zip(SHARE_GROUP, shares):
            table[p][column] = v
    return table


def draw_share_group(rng, rows, fixed_positions):
    """Outputs 4 to 7 of every row that holds them: which of the four are zero,
    which single one is 1, and what the sum (to three places) is, are dealt out
    by exact counts; the nonzero shares are drawn and rounded to that sum."""
    fixed = {p: [row[c] for c in SHARE_GROUP] for p, row in fixed_positions.items()
             if row[SHARE_GROUP[0]] is not None}
    free = [p for p in rows if p not in fixed]
    rng_order = rng.sample(free, len(free))

    # Zero patterns (indices into the group) of the rows with no share at 1,
    # chosen so that with the rows that hold a 1 (and so three zeros) they
    # give each share its documented count of zeros.
    pattern_rows = {(0, 1): 2000, (0, 2): 150, (0, 3): 150, (1, 2): 30, (1, 3): 30, (2, 3): 20,
                    (0,): 10531, (1,): 1027, (2,): 168, (3,): 120}
    pattern_rows[()] = len(rows) - sum(pattern_rows.values()) - sum(
        COLUMNS[c].highest_rows for c in SHARE_GROUP)
    deal = []
    for i, column in enumerate(SHARE_GROUP):
        taken = sum(1 for s in fixed.values() if s[i] == 1000)
        deal += [("one", i)] * (COLUMNS[column].highest_rows - taken)
    for pattern, count in pattern_rows.items():
        taken = sum(1 for s in fixed.values()
                    if 1000 not in s and tuple(i for i in range(4) if s[i] == 0) == pattern)
        deal += [("zeros", pattern)] * (count - taken)
    assert len(deal) == len(free)

    not_one = [p for p, d in zip(rng_order, deal) if d[0] == "zeros"]
    sums = []
    for total, count in SHARE_SUM_ROWS.items():
        taken = sum(1 for s in fixed.values() if sum(s) == total)
        if total == 1000:
            taken += len(free) - len(not_one)
        sums += [total] * (count - taken)
    assert len(sums) == len(not_one)
    sum_of = dict(zip(rng.sample(not_one, len(not_one)), sums))

    shares = {p: list(s) for p, s in fixed.items()}
    zero_pattern = {}
    for p, (kind, what) in zip(rng_order, deal):
        if kind == "one":
            shares[p] = [1000 if i == what else 0 for i in range(4)]
        else:
            zero_pattern[p] = what
    # Each nonzero share takes a log-normal weight; the centres of the weights
    # are tuned over a few rounds until every share's median lies close to its
    # documented value, which leaves only a few values to move onto it below.
    spread = {p: [rng.normal() for _ in range(4)] for p in not_one}
    medians = [COLUMNS[c].median for c in SHARE_GROUP]
    centres = [0.0] * 4
    for _ in range(TUNING_ROUNDS):
        for p, pattern in zero_pattern.items():
            weights = {i: math.exp(centres[i] + WEIGHT_SPREAD * spread[p][i])
                       for i in range(4) if i not in pattern}
            shares[p] = split_total(sum_of[p], weights)
        for i in range(4):
            column = sorted(s[i] for s in shares.values())
            centres[i] += math.log(medians[i] / column[len(column) // 2])

    movable = list(zero_pattern)
    for i in range(4):
        centre_share_on_median(shares, movable, i, medians)
    return shares


def centre_share_on_median(shares, movable, i, medians):
    """Makes medians[i] the exact median of share i. Where too many values lie
    on one side of it, every fourth of the nearest of them is mirrored to the
    other side (or, once that side is full, put on the median itself), which
    keeps the shape of the spread. Each move is paid for by another nonzero
    share of the same row that stays on its side of its own median, so that the
    zeros, the ones, the sums and the medians already settled all hold."""
    median = medians[i]
    limit = median_limit(len(shares))
    column = [s[i] for s in shares.values()]
    count = {-1: sum(v < median for v in column), 1: sum(v > median for v in column)}
    for side in (-1, 1):
        nearest = sorted((p for p in movable
                          if shares[p][i] != 0 and (shares[p][i] - median) * side > 0),
                         key=lambda p: abs(shares[p][i] - median))
        for p in nearest[::MIRROR_STRIDE] + [p for k, p in enumerate(nearest) if k % MIRROR_STRIDE]:
            if count[side] <= limit:
                break
            v = shares[p][i]
            target = 2 * median - v if count[-side] < limit else median
            payer = share_to_pay(shares[p], i, target - v, medians)
            if not 1 <= target <= 999 or payer is None:
                continue
            shares[p][payer] -= target - v
            shares[p][i] = target
            count[side] -= 1
            count[-side] += target != median
        if count[side] > limit:
            raise AssertionError(f"share {i} cannot be centred on its median")


def share_to_pay(row, i, amount, medians):
    """The largest nonzero share of the row other than i that can give up
    `amount` (take it, when negative) without leaving its side of its own
    median (landing on the median is harmless; leaving it is not)."""
    for j in sorted(range(4), key=lambda j: -row[j]):
        y = row[j]
        after = y - amount
        if j != i and y not in (0, medians[j]) and 1 <= after <= 999 and \
                (after - medians[j]) * (y - medians[j]) >= 0:
            return j
    return None


def split_total(total, weights):
    """Integer shares of `total` in proportion to `weights`, each from 1 to 999
    (largest remainders), in group order with zero for the columns left out."""
    whole = sum(weights.values())
    exact = {i: total * w / whole for i, w in weights.items()}
    parts = {i: max(1, min(999, math.floor(x))) for i, x in exact.items()}
    by_remainder = sorted(weights, key=lambda i: exact[i] - math.floor(exact[i]), reverse=True)
    while sum(parts.values()) != total:
        step = 1 if sum(parts.values()) < total else -1
        for i in by_remainder if step > 0 else reversed(by_remainder):
            if 1 <= parts[i] + step <= 999:
                parts[i] += step
                break
        else:
            raise AssertionError("cannot split")
    return [parts.get(i, 0) for i in range(4)]


# ---------------------------------------------------------------------------
# Checking: every documented fact, recomputed from the finished rows.

def check_facts(keys, table):
    problems = []

    def expect(what, actual, wanted):
        if actual != wanted:
            problems.append(f"{what}: {actual}, documented {wanted}")

    expect("rows", len(keys), AREA_COUNT)
    expect("keys ascending", all(a < b for a, b in zip(keys, keys[1:])), True)
    expect("first key", keys[0], FIRST_KEY)
    expect("last key", keys[-1], LAST_KEY)
    for (low, high), count in KEYS_PER_RANGE.items():
        expect(f"keys {low} to {high}", sum(low <= k <= high for k in keys), count)
    key_set = set(keys)
    for k in KEYS_PRESENT:
        expect(f"key {k} present", k in key_set, True)
    for k in KEYS_ABSENT:
        expect(f"key {k} present", k in key_set, False)
    for k, row in SAMPLE_ROWS.items():
        expect(f"sample row {k}", table[keys.index(k)], row)

    for c, facts in enumerate(COLUMNS):
        name = f"output {c + 1}"
        present = sorted(row[c] for row in table if row[c] is not None)
        expect(f"{name} missing", AREA_COUNT - len(present), facts.missing)
        expect(f"{name} lowest", present[0], facts.lowest)
        expect(f"{name} highest", present[-1], facts.highest)
        expect(f"{name} lowest rows", present.count(facts.lowest), facts.lowest_rows)
        expect(f"{name} highest rows", present.count(facts.highest), facts.highest_rows)
        middle = [v for v in present if v not in (facts.lowest, facts.highest)]
        low, high = facts.others
        expect(f"{name} others in range", low <= middle[0] and middle[-1] <= high, True)
        if facts.others_reach_bounds:
            expect(f"{name} others reach their bounds", (middle[0], middle[-1]), (low, high))
        expect(f"{name} on its grid", all(v % facts.step == 0 for v in middle), True)
        n = len(present)
        expect(f"{name} median", (present[(n - 1) // 2], present[n // 2]), (facts.median,) * 2)
        if facts.negative_rows is not None:
            expect(f"{name} negative rows", sum(v < 0 for v in present), facts.negative_rows)
        if facts.places == 0:
            expect(f"{name} all positive", present[0] > 0, True)
        if facts.places == 3:
            expect(f"{name} shares within 0 to 1", 0 <= present[0] and present[-1] <= 1000, True)

    missing_sets = [frozenset(p for p, row in enumerate(table) if row[c] is None) for c in range(13)]
    grouped = set()
    for group in SAME_MISSING:
        for c in group:
            expect(f"output {c + 1} missing like output {group[0] + 1}",
                   missing_sets[c] == missing_sets[group[0]], True)
        grouped |= set(group)
    distinct = {missing_sets[c] for c in range(13) if c not in grouped} | \
        {missing_sets[g[0]] for g in SAME_MISSING}
    expect("distinct missing sets", len(distinct), 13 - sum(len(g) - 1 for g in SAME_MISSING))

    lacking = [{c for c in range(13) if row[c] is None} for row in table]
    everything = set(range(13))
    expect("rows lacking everything", sum(m == everything for m in lacking), ALL_MISSING_ROWS)
    expect(f"row {ALL_MISSING_SAMPLE} lacks everything",
           lacking[keys.index(ALL_MISSING_SAMPLE)] == everything, True)
    lack_11 = [m for m in lacking if 10 in m]
    expect("rows lacking output 11 lack all but output 2",
           all(m >= everything - {1} for m in lack_11), True)
    expect("rows lacking output 11 that hold output 2", sum(1 not in m for m in lack_11),
           ONLY_SHARE_2_ROWS)
    expect("rows lacking output 1 but holding output 11",
           [k for k, m in zip(keys, lacking) if 0 in m and 10 not in m], [LACKS_1_HAS_11_SAMPLE])
    expect("complete rows", sum(not m for m in lacking), COMPLETE_ROWS)

    sums = {}
    for row in table:
        if row[SHARE_GROUP[0]] is not None:
            shares = [row[c] for c in SHARE_GROUP]
            expect("shares 4 to 7 not all zero", any(shares), True)
            total = sum(shares)
            sums[total] = sums.get(total, 0) + 1
    expect("sums of shares 4 to 7", sums, SHARE_SUM_ROWS)
    return problems


# ---------------------------------------------------------------------------
# Writing

def decimal_text(units, places):
    """The shortest decimal text of units * 10**-places: 190 at 3 places is 0.19."""
    if places == 0 or units == 0:
        return str(units)
    sign = "-" if units < 0 else ""
    whole, fraction = divmod(abs(units), 10 ** places)
    digits = f"{fraction:0{places}d}".rstrip("0")
    return f"{sign}{whole}.{digits}" if digits else f"{sign}{whole}"


def csv_text(keys, table):
    lines = [HEADER]
    for key, row in zip(keys, table):
        fields = [str(key)] + ["" if v is None else decimal_text(v, COLUMNS[c].places)
                               for c, v in enumerate(row)]
        lines.append(",".join(fields))
    return "\n".join(lines) + "\n"


def read_units(text):
    """Keys and rows in units back from the CSV text, checking that every
    field is a plain decimal with at most its column's places."""
    lines = text.split("\n")
    assert lines[0] == HEADER and lines[-1] == "", "header or final newline"
    keys, table = [], []
    for number, line in enumerate(lines[1:-1], start=2):
        fields = line.split(",")
        assert len(fields) == 14, f"line {number}: {len(fields)} fields"
        keys.append(int(fields[0]))
        row = []
        for c, field in enumerate(fields[1:]):
            if field == "":
                row.append(None)
                continue
            places = COLUMNS[c].places
            whole, _, fraction = field.lstrip("-").partition(".")
            assert whole.isdigit() and (fraction.isdigit() or field.count(".") == 0) \
                and len(fraction) <= places, f"line {number}: {field!r}"
            units = int(whole) * 10 ** places + int(fraction.ljust(places, "0") or "0")
            row.append(-units if field.startswith("-") else units)
        table.append(row)
    return keys, table


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "areas.csv")
    rng = Random(SEED)
    keys = draw_keys(rng)
    position = {k: p for p, k in enumerate(keys)}
    missing = draw_missing(rng, keys, position)
    table = draw_columns(rng, missing, position)
    text = csv_text(keys, table)
    problems = check_facts(*read_units(text))
    if problems:
        sys.exit("specimen table breaks documented facts:\n  " + "\n  ".join(problems))
    with open(output, "w", encoding="ascii", newline="\n") as out:
        out.write(text)
    print(f"wrote {len(keys)} rows to {os.path.normpath(output)}")


if __name__ == "__main__":
    main()
