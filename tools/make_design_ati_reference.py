#!/usr/bin/env python3
"""Brute-force optima for the least-ATI designs of the probacc2 tool.

Writes tests/data/design_ati_reference.txt, one request a line:

  double <model> <L> <average> <constraint> <limit> <beta> <n2> <r1> <max_c>
         <c1 r1 c2 n1 n2> <ati>          (or "none" where no plan meets it)
  single <model> <L> <average> <constraint> <limit> <beta> <n c> <ati>

<constraint> is "ltpd" (P(accept) at the LTPD <limit> at most <beta>) or
"aoql" (the AOQL at most <limit>; <beta> is then 0). The double plan is the
best over every (c1, r1, c2, n1, n2) of a small space: every c1 < c2 <= max_c,
every r1 from c1 + 2 to c2 + 3 (beyond c2 + 1, where the tool does not look,
to show that it loses nothing there; with r1 = "c2+1" only that one), and
every n1 >= 1, n2 >= 1 with n1 + n2 <= L (n2 = n1, n2 = 2 n1, or any n2): the
whole space of the lot. The single plan is the best of every (n, c) with
c < n <= L. Under rectifying inspection of lots of L at the process average,

  ATI = n1 Pa1 + (n1 + n2) Pa2 + L (1 - Pa),
  AOQ = f (Pa1 (L - n1) + Pa2 (L - n1 - n2)) / L,   f = p, or D / N,

the AOQL the largest AOQ over p in [0, 1] (binomial: a grid of 400 steps,
each local maximum refined by golden-section steps at 40 digits) or over
every whole D in [0, N] (lot-size, exact). The best has the least ATI, ties
going to the smaller (n1, n2, c1, r1, c2) (single: (n, c)).

Binomial values with mpmath at 40 digits (p and the limits the exact values
of the doubles the tool reads), lot-size values with exact fractions: the
second sample drawn from the whole lot, as PROBACC2 draws it ("lot"), or
from the N - n1 items the first sample left, holding D - x1 ("remaining"). The script
checks that no plan whose ATI lies within 1e-9 of the optimum's has its
constraint within 1e-9 of the limit, and that no other plan lies within 1e-9
of the optimum's ATI unless it is an exact tie the tool breaks the same way.
This brute force shares no code with the tool's search: it judges every plan
of the space. It takes about a minute.

Usage: python3 tools/make_design_ati_reference.py  (from the source tree's root)
"""
from fractions import Fraction
from math import comb
import os

import mpmath

mpmath.mp.dps = 40

MAX_C = 3
NEAR = 1e-9

# model, L, process average, constraint, limit (LTPD or AOQL), beta
REQUESTS = [
    ("binomial", 40, 0.02, "ltpd", 0.25, 0.10),
    ("binomial", 40, 0.03, "aoql", 0.06, 0),
    ("lot", 40, 0.05, "ltpd", 0.25, 0.10),
    ("lot", 60, 0.05, "aoql", 0.06, 0),
    ("lot", 60, 0.04, "ltpd", 0.2, 0.05),
    ("remaining", 40, 0.05, "ltpd", 0.25, 0.10),
    ("remaining", 60, 0.05, "aoql", 0.06, 0),
]
FAMILIES = ["equal", "double", "free"]
R1_RULES = ["c2+1", "free"]


class Law:
    """P(X = k) and P(X <= c) of a sample count at one quality: binomial with
    p (mpmath), or hypergeometric for D defectives in a lot of N (Fraction)."""

    def __init__(self, model, x, N):
        self.model, self.x, self.N = model, x, N
        self.cache = {}

    def pmf(self, k, n):
        key = (k, n)
        if key not in self.cache:
            if k < 0 or k > n:
                v = 0
            elif self.model == "binomial":
                v = mpmath.binomial(n, k) * self.x**k * (1 - self.x) ** (n - k)
            else:
                D, N = self.x, self.N
                v = Fraction(comb(D, k) * comb(N - D, n - k), comb(N, n)) if k <= D and n - k <= N - D else Fraction(0)
            self.cache[key] = v
        return self.cache[key]

    def cdf(self, c, n):
        return sum((self.pmf(k, n) for k in range(0, min(c, n) + 1)), 0 * self.pmf(0, n)) if c >= 0 else 0

    def second(self, k, n1):
        """The law of the second sample's count after x1 = k: the same as the
        first's (binomial; the whole lot), or that of the N - n1 items left,
        holding D - k (the remaining lot)."""
        if self.model != "remaining":
            return self
        return lot_law(self.x - k, self.N - n1)

    def stages(self, c1, r1, c2, n1, n2):
        """Pa1 and Pa2."""
        pa1 = self.cdf(c1, n1)
        pa2 = sum((self.pmf(k, n1) * self.second(k, n1).cdf(c2 - k, n2) for k in range(c1 + 1, min(r1 - 1, n1) + 1)),
                  0 * pa1)
        return pa1, pa2


LOT_LAWS = {}


def lot_law(D, N):
    if (D, N) not in LOT_LAWS:
        LOT_LAWS[(D, N)] = Law("lot", D, N)
    return LOT_LAWS[(D, N)]


def ati(law, L, plan):
    c1, r1, c2, n1, n2 = plan
    pa1, pa2 = law.stages(c1, r1, c2, n1, n2)
    return n1 * pa1 + (n1 + n2) * pa2 + L * (1 - pa1 - pa2)


def aoq(law, L, plan, f):
    c1, r1, c2, n1, n2 = plan
    pa1, pa2 = law.stages(c1, r1, c2, n1, n2)
    return f * (pa1 * (L - n1) + pa2 * (L - n1 - n2)) / L


def aoql(model, L, plan, laws, limit):
    """The AOQL, or any AOQ above the limit once one is seen (the plan then
    fails whatever its AOQL)."""
    if model != "binomial":
        return max(aoq(laws[D], L, plan, Fraction(D, L)) for D in range(0, L + 1))
    g = lambda p: aoq(Law("binomial", p, 0), L, plan, p)
    for i in range(1, 40):
        v = g(mpmath.mpf(i) / 40)
        if v > limit:
            return v
    grid = [mpmath.mpf(i) / 400 for i in range(0, 401)]
    values = [g(p) for p in grid]
    best = max(values)
    inv_phi = (mpmath.sqrt(5) - 1) / 2
    for i in range(1, 400):
        if values[i] >= values[i - 1] and values[i] >= values[i + 1]:
            a, c = grid[i - 1], grid[i + 1]
            x1, x2 = c - inv_phi * (c - a), a + inv_phi * (c - a)
            f1, f2 = g(x1), g(x2)
            while c - a > mpmath.mpf(10) ** -24:
                if f1 < f2:
                    a, x1, f1 = x1, x2, f2
                    x2 = a + inv_phi * (c - a)
                    f2 = g(x2)
                else:
                    c, x2, f2 = x2, x1, f1
                    x1 = c - inv_phi * (c - a)
                    f1 = g(x1)
            best = max(best, f1, f2)
    return best


def triples(r1_rule):
    for c2 in range(1, MAX_C + 1):
        for c1 in range(0, c2):
            for r1 in [c2 + 1] if r1_rule == "c2+1" else range(c1 + 2, c2 + 4):
                yield c1, r1, c2


def sizes(L, family):
    for n1 in range(1, L):
        if family == "equal":
            if 2 * n1 <= L:
                yield n1, n1
        elif family == "double":
            if 3 * n1 <= L:
                yield n1, 2 * n1
        else:
            for n2 in range(1, L - n1 + 1):
                yield n1, n2


def exact(v, model):
    return mpmath.mpf(v) if model == "binomial" else Fraction(v)


def quality(v, model, L):
    return mpmath.mpf(v) if model == "binomial" else round(v * L)


def best_of(candidates, value_of, limit, key, tie_ok):
    """The plan of least ATI whose constraint value is within the limit,
    judging the plans in the order of their ATI; with the checks on plans
    near the limit and near the optimum."""
    order = sorted(candidates, key=lambda c: (c[1], key(c[0])))
    judged = {}
    best = None
    for plan, value in order:
        if best is not None and value > best[1] * (1 + NEAR):
            break
        v = value_of(plan)
        judged[plan] = v
        if abs(v - limit) <= NEAR * limit:
            raise SystemExit(f"a plan on the limit near the optimum: {plan} {v}")
        if v <= limit and best is None:
            best = (plan, value)
    if best is None:
        return None
    for plan, value in order:
        if plan == best[0] or abs(value - best[1]) > NEAR * best[1]:
            continue
        if plan in judged and judged[plan] > limit:
            continue
        if not (value == best[1] and tie_ok(plan, best[0])):
            raise SystemExit(f"a near tie: {plan} {value} against {best}")
    return best


def solve(model, L, average, constraint, limit, beta):
    law_avg = Law(model, quality(average, model, L), L)
    lim = exact(limit if constraint == "aoql" else beta, model)
    laws = [Law(model, D, L) for D in range(0, L + 1)] if model != "binomial" else None
    law_ltpd = Law(model, quality(limit, model, L), L) if constraint == "ltpd" else None

    def value_of(plan):
        if constraint == "ltpd":
            pa1, pa2 = law_ltpd.stages(*plan)
            return pa1 + pa2
        return aoql(model, L, plan, laws, lim)

    rows = []
    for r1_rule in R1_RULES:
        for family in FAMILIES:
            plans = [((c1, r1, c2, n1, n2), None) for c1, r1, c2 in triples(r1_rule) for n1, n2 in sizes(L, family)]
            plans = [(p, ati(law_avg, L, p)) for p, _ in plans]
            key = lambda p: (p[3], p[4], p[0], p[1], p[2])

            # An exact tie is broken the same way by the tool when the other
            # plan comes later in (n1, n2, c1, r1, c2), or has r1 > c2 + 1,
            # where the tool does not look.
            def tie_ok(p, b):
                return key(p) > key(b) or p[1] > p[2] + 1

            best = best_of(plans, value_of, lim, key, tie_ok)
            rows.append(("double", model, L, average, constraint, limit, beta, family, r1_rule, MAX_C, best))
    singles = [((n, c), None) for n in range(1, L + 1) for c in range(0, n)]

    def single_value(s):
        n, c = s
        return value_of((c, c + 1, c, n, 0)) if constraint == "ltpd" else aoql(model, L, (c, c + 1, c, n, 0), laws, lim)

    singles = [(s, ati(law_avg, L, (s[1], s[1] + 1, s[1], s[0], 0))) for s, _ in singles]
    best = best_of(singles, single_value, lim, lambda s: s, lambda p, b: p > b)
    rows.append(("single", model, L, average, constraint, limit, beta, best))
    return rows


def text(v):
    return mpmath.nstr(mpmath.mpf(v.numerator) / v.denominator if isinstance(v, Fraction) else v, 25)


def main():
    out = ["# Brute-force least-ATI optima for tests/test_design_ati.cpp, written by tools/make_design_ati_reference.py."]
    for request in REQUESTS:
        for row in solve(*request):
            best = row[-1]
            found = ["none"] if best is None else [*map(str, best[0]), text(best[1])]
            out.append(" ".join([*(repr(v) if isinstance(v, float) else str(v) for v in row[:-1]), *found]))
        print("done", request, flush=True)
    path = os.path.join("tests", "data", "design_ati_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", path, len(out) - 1, "rows")


if __name__ == "__main__":
    main()
