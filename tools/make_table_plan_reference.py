#!/usr/bin/env python3
"""Exact acceptance and reinstatement probabilities of a few table plans.

Writes tests/data/table_plan_reference.txt: for plans of Tables III-A and
III-C (read from tests/data/sampling-tables/double-sampling.csv), at a few
qualities of the binomial model (p) and of the lot-size model (a lot of N
holding D, each sample drawn from the whole lot, as PROBACC2 draws them;
and the remaining-lot model, the second sample drawn from the N - n1 items
the first left, holding D - x1),
  pa         P(the lot is accepted): x1 <= ac1, or ac1 < x1 < re1 and
             x1 + x2 < re2
  reinstate  P(accepted, but normal inspection reinstated): ac1 < x1 < re1
             and ac2 < x1 + x2 < re2 (single plans: ac < x < re)
by summing exact fractions over every (x1, x2).

Besides, rows tagged tiny at small qualities where the reinstatement
probability is above 0 and below P(accept) / 1024 (p the exact value of the double
written; D of a large lot): the tool sums it directly there, and it is
checked to its relative accuracy.
"""
import csv
import os
from fractions import Fraction
from math import comb

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CSV = os.path.join(ROOT, "tests", "data", "sampling-tables", "double-sampling.csv")
OUT = os.path.join(ROOT, "tests", "data", "table_plan_reference.txt")

CELLS = [("reduced", "K", "1.0"), ("reduced", "K", "0.40"), ("reduced", "K", "6.5"),
         ("reduced", "H", "10"), ("reduced", "C", "25"), ("reduced", "G", "2.5"), ("normal", "K", "1.0")]
BINOMIAL = [Fraction(1, 100), Fraction(5, 100), Fraction(15, 100)]
LOTS = [(5, 500), (40, 500), (3, 200)]
TINY_CELLS = [("reduced", "K", "1.0"), ("reduced", "K", "6.5"), ("reduced", "G", "2.5"), ("reduced", "C", "25")]
TINY_BINOMIAL = [1e-6, 1e-4, 1e-3]
TINY_LOTS = [(2, 5000)]


def binomial(n, p):
    return [comb(n, k) * p ** k * (1 - p) ** (n - k) for k in range(n + 1)]


def hyper(n, D, N):
    total = comb(N, n)
    return [Fraction(comb(D, k) * comb(N - D, n - k), total) for k in range(n + 1)]


def probabilities(cell, law, second_law=None):
    """second_law(n2, x1): the second sample's law given x1; law(n2) when None."""
    if cell["cell"] == "use_single":
        n, ac, re = (int(cell[k]) for k in ("single_n", "single_ac", "single_re"))
        f = law(n)
        return sum(f[:re]), sum(f[ac + 1:re])
    n1, n2, ac1, re1, ac2, re2 = (int(cell[k]) for k in ("n1", "n2", "ac1", "re1", "ac2", "re2"))
    f1 = law(n1)
    pa = sum(f1[:ac1 + 1])
    reinstate = Fraction(0)
    for x1 in range(ac1 + 1, min(re1, n1 + 1)):
        if f1[x1] == 0:
            continue  # (and in the remaining lot x1 > D has no law of its own)
        f2 = second_law(n2, x1) if second_law else law(n2)
        for x2 in range(len(f2)):
            x = x1 + x2
            if x < re2:
                pa += f1[x1] * f2[x2]
                if x > ac2:
                    reinstate += f1[x1] * f2[x2]
    return pa, reinstate


def main():
    with open(CSV, newline="") as f:
        table = {(r["inspection"], r["code_letter"], r["aql"]): r for r in csv.DictReader(f)}
    lines = ["# Exact P(accept) and P(accept, normal inspection reinstated) of table plans",
             "# (tools/make_table_plan_reference.py); fields: model inspection letter aql x N pa reinstate,",
             "# x = p (binomial, N = 0) or D (lot: samples from the whole lot; remaining: the second",
             "# from the N - n1 items the first left)."]
    for key in CELLS:
        cell = table[key]
        for p in BINOMIAL:
            pa, re = probabilities(cell, lambda n, p=p: binomial(n, p))
            lines.append("binomial %s %s %s %r 0 %.17g %.17g" % (key + (float(p), float(pa), float(re))))
        for D, N in LOTS:
            pa, re = probabilities(cell, lambda n, D=D, N=N: hyper(n, D, N))
            lines.append("lot %s %s %s %d %d %.17g %.17g" % (key + (D, N, float(pa), float(re))))
            pa, re = probabilities(cell, lambda n, D=D, N=N: hyper(n, D, N),
                                   lambda n2, x1, D=D, N=N, n1=int(cell["n1"] or 0): hyper(n2, D - x1, N - n1))
            lines.append("remaining %s %s %s %d %d %.17g %.17g" % (key + (D, N, float(pa), float(re))))
    for key in TINY_CELLS:
        cell = table[key]
        for p in TINY_BINOMIAL:
            pa, re = probabilities(cell, lambda n, p=Fraction(p): binomial(n, p))
            if 0 < re < pa / 1024:
                lines.append("tiny binomial %s %s %s %r 0 %.17g %.17g" % (key + (p, float(pa), float(re))))
        for D, N in TINY_LOTS:
            pa, re = probabilities(cell, lambda n, D=D, N=N: hyper(n, D, N))
            if 0 < re < pa / 1024:
                lines.append("tiny lot %s %s %s %d %d %.17g %.17g" % (key + (D, N, float(pa), float(re))))
            pa, re = probabilities(cell, lambda n, D=D, N=N: hyper(n, D, N),
                                   lambda n2, x1, D=D, N=N, n1=int(cell["n1"] or 0): hyper(n2, D - x1, N - n1))
            if 0 < re < pa / 1024:
                lines.append("tiny remaining %s %s %s %d %d %.17g %.17g" % (key + (D, N, float(pa), float(re))))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
