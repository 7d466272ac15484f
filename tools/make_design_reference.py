#!/usr/bin/env python3
"""Brute-force optima for the plan search of the probacc2 tool (design).

Writes tests/data/design_reference.txt, one request a line:

  design <model> <N> <aql> <alpha> <ltpd> <beta> <n2> <r1> <minimise> <max_c>
         <c1 r1 c2 n1 n2> <objective>     (or "none" where no plan meets it)

the best double plan over every (c1, r1, c2, n1, n2) of a small space: every
c1 < c2 <= max_c, every r1 from c1 + 2 to c2 + 3 (beyond c2 + 1, where the
tool does not look, to show that it loses nothing there; with r1 = "c2+1"
only that one), n1 up to 40 and n2 up to 200 (binomial), or every n1 + n2 up
to N (lot-size, the whole space). A plan meets the request when 1 - P(accept)
<= alpha at the AQL and P(accept) <= beta at the LTPD; the best has the least
ASN (n1 + n2 P2 at the AQL, at the LTPD, or the largest over the lot's D),
ties going to the smaller (n1, n2, c1, r1, c2).

Binomial values with mpmath at 40 digits (p, alpha and beta the exact values
of the doubles the tool reads), lot-size values with exact fractions. The
script checks that the bounds cannot hide a better plan (every ASN is at least
n1; beyond n2 = 200 the ASN is at least n1 + 201 P2) and that no plan near
the optimum lies within 1e-12 of a risk limit or within 1e-9 of the optimum's
ASN without being an exact tie the tool breaks the same way.
The search takes about half a minute.

Usage: python3 tools/make_design_reference.py  (from the source tree's root)
"""
from fractions import Fraction
from functools import lru_cache
from math import comb
import os

import mpmath

mpmath.mp.dps = 40

N1_MAX_BINOMIAL = 40
N2_MAX_BINOMIAL = 200
MAX_C = 3

# model, N (lot-size), aql, alpha, ltpd, beta
REQUESTS = [
    ("binomial", 0, 0.05, 0.05, 0.25, 0.10),
    ("binomial", 0, 0.03, 0.10, 0.2, 0.05),
    ("lot", 40, 0.05, 0.05, 0.25, 0.10),
    ("lot", 60, 0.05, 0.10, 0.2, 0.10),
    # The lot-size model with the second sample from the N - n1 items the
    # first left, holding D - x1 (the tool's --second-sample remaining).
    ("remaining", 60, 0.05, 0.10, 0.2, 0.10),
]
FAMILIES = ["equal", "double", "free"]
R1_RULES = ["c2+1", "free"]


@lru_cache(maxsize=None)
def remaining_cdf(c, n2, D, N):
    """H(c; N, D, n2): a second sample of n2 from N items holding D."""
    if c < 0:
        return Fraction(0)
    return sum((Fraction(comb(D, j) * comb(N - D, n2 - j), comb(N, n2))
                for j in range(0, min(c, n2, D) + 1) if n2 - j <= N - D), Fraction(0))


class Tables:
    """pmf and cdf of the sample counts at one quality, n up to n_max, k up to 7."""

    def __init__(self, model, x, N, n_max):
        self.model, self.x, self.N = model, x, N
        self.pmf, self.cdf = {}, {}
        for n in range(1, n_max + 1):
            row = []
            for k in range(0, 8):
                if model == "binomial":
                    row.append(mpmath.binomial(n, k) * x**k * (1 - x) ** (n - k) if k <= n else mpmath.mpf(0))
                else:
                    ok = k <= n and k <= x and n - k <= N - x
                    row.append(Fraction(comb(x, k) * comb(N - x, n - k), comb(N, n)) if ok else Fraction(0))
            self.pmf[n] = row
            acc, cdf = 0, []
            for k in range(0, 8):
                acc += row[k]
                cdf.append(acc)
            self.cdf[n] = cdf

    def F(self, c, n):
        if c < 0:
            return 0
        return self.cdf[n][min(c, 7)] if c < 7 else 1

    def pa(self, c1, r1, c2, n1, n2):
        total = self.F(c1, n1)
        for k in range(c1 + 1, min(r1 - 1, n1) + 1):
            if self.model == "remaining":
                if self.pmf[n1][k]:
                    total += self.pmf[n1][k] * remaining_cdf(c2 - k, n2, self.x - k, self.N - n1)
            else:
                total += self.pmf[n1][k] * self.F(c2 - k, n2)
        return total

    def p2(self, c1, r1, n1):
        return sum((self.pmf[n1][k] for k in range(c1 + 1, min(r1 - 1, n1) + 1)), 0 * self.pmf[n1][0])


def exact(v, model):
    return mpmath.mpf(v) if model == "binomial" else Fraction(v)


def triples(r1_rule):
    for c2 in range(1, MAX_C + 1):
        for c1 in range(0, c2):
            r1s = [c2 + 1] if r1_rule == "c2+1" else range(c1 + 2, c2 + 4)
            for r1 in r1s:
                yield c1, r1, c2


def sizes(model, N, family):
    n1_max = N1_MAX_BINOMIAL if model == "binomial" else N - 1
    for n1 in range(1, n1_max + 1):
        n2_max = N2_MAX_BINOMIAL if model == "binomial" else N - n1
        if family == "equal":
            if n1 <= n2_max:
                yield n1, n1
        elif family == "double":
            if 2 * n1 <= n2_max:
                yield n1, 2 * n1
        else:
            for n2 in range(1, n2_max + 1):
                yield n1, n2


def solve(model, N, aql, alpha, ltpd, beta):
    if model == "binomial":
        x1, x2 = mpmath.mpf(aql), mpmath.mpf(ltpd)
    else:
        x1, x2 = round(aql * N), round(ltpd * N)
    n_max = N2_MAX_BINOMIAL if model == "binomial" else N
    t1, t2 = Tables(model, x1, N, n_max), Tables(model, x2, N, n_max)
    all_d = [Tables(model, D, N, n_max) for D in range(0, N + 1)] if model != "binomial" else None
    a, b = exact(alpha, model), exact(beta, model)
    objectives = ["asn-aql", "asn-ltpd"] + (["asn-max"] if model != "binomial" else [])
    rows = []
    for r1_rule in R1_RULES:
        # Every plan of the space with its risks and its three ASN.
        plans = []
        for c1, r1, c2 in triples(r1_rule):
            for family in FAMILIES:
                for n1, n2 in sizes(model, N, family):
                    risk1 = 1 - t1.pa(c1, r1, c2, n1, n2)
                    risk2 = t2.pa(c1, r1, c2, n1, n2)
                    near = abs(risk1 - a) < 1e-12 or abs(risk2 - b) < 1e-12
                    if not (risk1 <= a and risk2 <= b) and not near:
                        continue
                    asn = {
                        "asn-aql": n1 + n2 * t1.p2(c1, r1, n1),
                        "asn-ltpd": n1 + n2 * t2.p2(c1, r1, n1),
                    }
                    if all_d:
                        asn["asn-max"] = n1 + n2 * max(t.p2(c1, r1, n1) for t in all_d)
                    plans.append((family, (c1, r1, c2, n1, n2), risk1 <= a and risk2 <= b, near, asn))
        for family in FAMILIES:
            for objective in objectives:
                candidates = [p for p in plans if p[0] == family]
                met = [p for p in candidates if p[2]]
                if not met:
                    # No plan of the space meets the request: the tool must say so.
                    assert all(not p[3] for p in candidates), "a plan on a risk limit"
                    rows.append((model, N, aql, alpha, ltpd, beta, family, r1_rule, objective, MAX_C, None, None))
                    continue
                key = lambda p: (p[4][objective], p[1][3], p[1][4], p[1][0], p[1][1], p[1][2])
                best = min(met, key=key)
                value = best[4][objective]
                c1, r1, c2, n1, n2 = best[1]
                # Nothing beyond the bounds can be better.
                if model == "binomial":
                    assert value < N1_MAX_BINOMIAL, (model, family, objective, value)
                    if family == "free":
                        t = t1 if objective == "asn-aql" else t2
                        for cc1, rr1, cc2 in triples(r1_rule):
                            for m1 in range(1, N1_MAX_BINOMIAL + 1):
                                # Whatever n2: P(accept) >= Pa1 at the LTPD and
                                # <= P(x1 < r1) at the AQL.
                                if t2.F(cc1, m1) > b or 1 - t1.F(rr1 - 1, m1) > a:
                                    continue
                                assert m1 + (N2_MAX_BINOMIAL + 1) * t.p2(cc1, rr1, m1) > value, (cc1, rr1, m1)
                # No near tie and no plan on a risk limit near the optimum.
                for p in candidates:
                    v = p[4][objective]
                    if p is best or abs(v - value) > 1e-9 * value:
                        continue
                    if p[3]:
                        raise SystemExit(f"a plan on a risk limit near the optimum: {p[1]}")
                    # An exact tie is broken the same way by the tool when
                    # the plans share the ASN's inputs, or when the other one
                    # has r1 > c2 + 1, where the tool does not look.
                    same_inputs = (p[1][0], p[1][1], p[1][3], p[1][4]) == (c1, r1, n1, n2)
                    if p[2] and not (v == value and (same_inputs or p[1][1] > p[1][2] + 1)):
                        raise SystemExit(f"a near tie: {p[1]} {v} against {best[1]} {value}")
                rows.append((model, N, aql, alpha, ltpd, beta, family, r1_rule, objective, MAX_C, best[1], value))
    return rows


def text(v):
    return mpmath.nstr(mpmath.mpf(v.numerator) / v.denominator if isinstance(v, Fraction) else v, 25)


def main():
    out = ["# Brute-force optima for tests/test_design.cpp, written by tools/make_design_reference.py."]
    for request in REQUESTS:
        for row in solve(*request):
            model, N, aql, alpha, ltpd, beta, family, r1_rule, objective, max_c, plan, value = row
            found = ["none"] if plan is None else [*map(str, plan), text(value)]
            out.append(" ".join(["design", model, str(N), repr(aql), repr(alpha), repr(ltpd), repr(beta),
                                 family, r1_rule, objective, str(max_c), *found]))
        print("done", request)
    path = os.path.join("tests", "data", "design_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", path, len(out) - 1, "rows")


if __name__ == "__main__":
    main()
