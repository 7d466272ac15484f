#!/usr/bin/env python3
"""Benchmark inputs and their high-precision reference values.

Writes bench/data/reference.txt: every input the benchmark programs in bench/
evaluate, and for each the value it should have, computed with mpmath at 50
significant digits (or exactly, where that is cheap). The benchmark programs
read their inputs from this file; tools/bench_table.py reads the reference
values from it to give the relative error of each implementation.

Line format (one input a line, '#' starts a comment):
  suite case function argc arg_1 ... arg_argc reference
suite:     kernel, probacc2, growth_n1 or growth_lot
case:      the case name; the consecutive lines of one case form its inputs
function:  the kernel (exp, scale_by_pow2, log_gamma, pow, normal_cdf,
           beta_ratio, hyper_cdf) or the PROBACC2 model (binomial, lot_size)
args:      hex floats (the exact doubles the programs pass); for beta_ratio
           x a b, for hyper_cdf N K n x, for PROBACC2 the six or seven
           arguments in the function's order
reference: the exact value to 25 significant digits

References:
  exp, pow, log_gamma, normal_cdf  mpmath exp, power, loggamma, ncdf
  scale_by_pow2                    exact (x * 2^k)
  beta_ratio                       I_x(a, b); for whole a and b the binomial
                                   tail P(Y >= a), Y ~ Bin(a + b - 1, x),
                                   summed term by term, else mpmath betainc
  hyper_cdf                        the point probabilities summed from the
                                   bottom of the support, the first from
                                   mpmath binomial coefficients, the rest by
                                   the term ratio
  PROBACC2  P = Prob(x1 <= c1) + sum over c1 < k < r1 of
            Prob(x1 = k) Prob(x2 <= c2 - k), both counts binomial (n1, p)
            and (n2, p), or both hypergeometric against the whole lot
            (N, D, n1) and (N, D, n2); every probability summed from the
            point probabilities as above.

Usage: python3 tools/make_bench_reference.py [output path]
"""

import math
import random
import sys

import mpmath
from mpmath import mp, mpf

mp.dps = 50


def hexf(x):
    return float(x).hex()


def ref_str(v):
    v = mpf(v)
    if v == 0:
        return "0"
    return mpmath.nstr(v, 25, min_fixed=1, max_fixed=0)


# ---- Distribution sums at high precision ----------------------------------

def binomial_pmfs(n, p, top):
    """Prob(Y = j) for j = 0..top, Y ~ Bin(n, p), by the term ratio from j = 0."""
    p = mpf(p)
    q = 1 - p
    out = []
    t = q ** n
    r = p / q
    for j in range(0, top + 1):
        if j > n:
            out.append(mpf(0))
            continue
        out.append(t)
        t = t * (n - j) / (j + 1) * r
    return out


def hyper_support(N, K, n):
    return max(0, n - (N - K)), min(K, n)


def hyper_pmfs(N, K, n, top):
    """Prob(X = j) for j = lo..top (a dict), X hypergeometric (N, K, n)."""
    lo, hi = hyper_support(N, K, n)
    top = min(top, hi)
    out = {}
    if top < lo:
        return out
    t = mp.binomial(K, lo) * mp.binomial(N - K, n - lo) / mp.binomial(N, n)
    for j in range(lo, top + 1):
        out[j] = t
        t = t * (K - j) * (n - j) / ((j + 1) * (N - K - n + j + 1))
    return out


def hyper_cdf_ref(N, K, n, x):
    pm = hyper_pmfs(N, K, n, x)
    return mpmath.fsum(pm.values())


def beta_ratio_ref(x, a, b):
    if a == int(a) and b == int(b):
        a, b = int(a), int(b)
        n = a + b - 1
        x = mpf(x)
        # I_x(a, b) = P(Y >= a) = 1 - P(Y <= a - 1), Y ~ Bin(n, x). Sum the
        # lower part when it is the shorter one and the upper part is not tiny.
        if a <= b:
            lower = mpmath.fsum(binomial_pmfs(n, x, a - 1))
            v = 1 - lower
            if v > mpf(10) ** -30:
                return v
        # Upper part directly: P(Y >= a) = P(n - Y <= b - 1), n - Y ~ Bin(n, 1 - x).
        return mpmath.fsum(binomial_pmfs(n, 1 - x, b - 1))
    return mp.betainc(mpf(a), mpf(b), 0, mpf(x), regularized=True)


def binomial_acceptance_ref(c1, r1, c2, n1, n2, p):
    if p == 0:
        return mpf(1)
    if p == 1:
        return mpf(0)
    top1 = min(max(c1, r1 - 1), n1)
    pm1 = binomial_pmfs(n1, p, top1)
    top2 = max(0, min(c2, n2))
    cum2 = []
    s = mpf(0)
    for v in binomial_pmfs(n2, p, top2):
        s += v
        cum2.append(s)

    def cdf2(x):
        if x < 0:
            return mpf(0)
        if x >= n2:
            return mpf(1)
        return cum2[x]

    P = mpf(1) if c1 >= n1 else mpmath.fsum(pm1[0:c1 + 1])
    for k in range(c1 + 1, min(r1 - 1, n1) + 1):
        P += pm1[k] * cdf2(c2 - k)
    return P


def lot_size_acceptance_ref(c1, r1, c2, n1, n2, D, N):
    if D == 0:
        return mpf(1)
    if D == N:
        return mpf(0)
    top1 = min(max(c1, r1 - 1), n1)
    pm1 = hyper_pmfs(N, D, n1, top1)
    lo2, hi2 = hyper_support(N, D, n2)
    pm2 = hyper_pmfs(N, D, n2, max(lo2, min(c2, hi2)))
    cum2 = {}
    s = mpf(0)
    for j in sorted(pm2):
        s += pm2[j]
        cum2[j] = s

    def cdf2(x):
        if x < lo2:
            return mpf(0)
        if x >= hi2:
            return mpf(1)
        return cum2[x]

    lo1, hi1 = hyper_support(N, D, n1)
    if c1 < lo1:
        P = mpf(0)
    elif c1 >= hi1:
        P = mpf(1)
    else:
        P = mpmath.fsum(pm1[j] for j in range(lo1, c1 + 1))
    for k in range(max(c1 + 1, lo1), min(r1 - 1, hi1) + 1):
        P += pm1[k] * cdf2(c2 - k)
    return P


# ---- Kernel inputs ----------------------------------------------------------

def kernel_cases(rng):
    cases = []  # (case, function, [args tuple, ...])

    def uniform(a, b, count):
        return [rng.uniform(a, b) for _ in range(count)]

    def loguniform(a, b, count):
        return [math.exp(rng.uniform(math.log(a), math.log(b))) for _ in range(count)]

    cases.append(("exp/unit", "exp", [(x,) for x in uniform(-1.0, 1.0, 16)]))
    cases.append(("exp/moderate", "exp", [(x,) for x in uniform(-40.0, 40.0, 16)]))
    cases.append(("exp/log_probability", "exp", [(x,) for x in uniform(-708.0, 0.0, 16)]))

    cases.append(("scale_by_pow2/normal", "scale_by_pow2",
                  [(rng.uniform(0.5, 2.0), float(rng.randint(-1000, 1000))) for _ in range(16)]))

    cases.append(("log_gamma/below_1", "log_gamma", [(x,) for x in uniform(1e-3, 1.0, 16)]))
    cases.append(("log_gamma/1_to_15", "log_gamma", [(x,) for x in uniform(1.0, 15.0, 16)]))
    cases.append(("log_gamma/factorials_to_500", "log_gamma",
                  [(float(rng.randint(2, 501)),) for _ in range(16)]))
    cases.append(("log_gamma/factorials_to_1e6", "log_gamma",
                  [(float(int(x)),) for x in loguniform(16.0, 1e6, 16)]))
    cases.append(("log_gamma/large", "log_gamma", [(x,) for x in loguniform(1e6, 2e9, 16)]))

    # p^n1 as the binomial model forms it, kept above 1e-300.
    integral = []
    while len(integral) < 16:
        x, y = rng.uniform(0.001, 0.5), rng.randint(2, 500)
        if y * math.log(x) > -690.0:
            integral.append((x, float(y)))
    cases.append(("pow/integral_y", "pow", integral))
    cases.append(("pow/general", "pow",
                  [(rng.uniform(0.01, 100.0), rng.uniform(-50.0, 50.0)) for _ in range(16)]))
    cases.append(("pow/near_1", "pow",
                  [(1.0 + rng.uniform(-1e-6, 1e-6), rng.uniform(1e4, 1e6)) for _ in range(16)]))

    cases.append(("normal_cdf/central", "normal_cdf", [(x,) for x in uniform(-0.66, 0.66, 16)]))
    cases.append(("normal_cdf/middle", "normal_cdf",
                  [(x * rng.choice((-1.0, 1.0)),) for x in uniform(0.67, 5.6, 16)]))
    cases.append(("normal_cdf/lower_tail", "normal_cdf", [(x,) for x in uniform(-37.0, -5.7, 16)]))

    def beta_near_mean(lo, hi, count, spread):
        out = []
        for _ in range(count):
            a = float(int(math.exp(rng.uniform(math.log(lo), math.log(hi)))))
            b = float(int(math.exp(rng.uniform(math.log(lo), math.log(hi)))))
            mean = a / (a + b)
            sd = math.sqrt(a * b / ((a + b) ** 2 * (a + b + 1)))
            x = min(max(mean + rng.uniform(-spread, spread) * sd, 1e-6), 1 - 1e-6)
            out.append((x, a, b))
        return out

    cases.append(("beta_ratio/small", "beta_ratio",
                  [(rng.uniform(0.02, 0.98), rng.uniform(0.5, 10.0), rng.uniform(0.5, 10.0))
                   for _ in range(16)]))
    # The first-stage calls of typical binomial plans: I_p(c + 1, n - c).
    typical = []
    for _ in range(16):
        n = rng.randint(50, 500)
        c = rng.randint(0, 15)
        p = rng.uniform(0.2, 3.0) * (c + 1) / n
        typical.append((p, float(c + 1), float(n - c)))
    cases.append(("beta_ratio/binomial_typical", "beta_ratio", typical))
    cases.append(("beta_ratio/medium", "beta_ratio", beta_near_mean(10.0, 1000.0, 16, 2.0)))
    cases.append(("beta_ratio/large", "beta_ratio", beta_near_mean(1e3, 1e5, 16, 2.0)))
    # The calls of a binomial plan with n = 10^6 and p = 0.01 near its mean.
    huge = []
    for _ in range(16):
        n = 1000000
        c = rng.randint(9800, 10200)
        huge.append((0.01, float(c + 1), float(n - c)))
    cases.append(("beta_ratio/n_1e6", "beta_ratio", huge))

    def hyper_inputs(Nlo, Nhi, nhi, count):
        out = []
        for _ in range(count):
            N = int(math.exp(rng.uniform(math.log(Nlo), math.log(Nhi))))
            n = rng.randint(1, min(nhi, N - 1))
            K = rng.randint(1, N - 1) if rng.random() < 0.3 else max(1, int(N * rng.uniform(0.005, 0.1)))
            lo, hi = hyper_support(N, K, n)
            mean = n * K / N
            sd = math.sqrt(max(mean * (1 - K / N) * (N - n) / max(N - 1, 1), 0.25))
            x = int(round(mean + rng.uniform(-2.0, 2.0) * sd))
            x = min(max(x, lo), hi)
            out.append((float(N), float(K), float(n), float(x)))
        return out

    cases.append(("hyper_cdf/N_to_170", "hyper_cdf", hyper_inputs(20, 170, 80, 16)))
    cases.append(("hyper_cdf/N_1e3_to_1e5", "hyper_cdf", hyper_inputs(1e3, 1e5, 500, 16)))
    cases.append(("hyper_cdf/N_1e5_to_1e6", "hyper_cdf", hyper_inputs(1e5, 1e6, 500, 16)))
    cases.append(("hyper_cdf/N_1e7_to_2e9", "hyper_cdf", hyper_inputs(1e7, 2e9, 500, 16)))
    return cases


def kernel_ref(function, args):
    if function == "exp":
        return mp.exp(mpf(args[0]))
    if function == "scale_by_pow2":
        return mpf(args[0]) * mpf(2) ** int(args[1])
    if function == "log_gamma":
        return mp.loggamma(mpf(args[0]))
    if function == "pow":
        return mp.power(mpf(args[0]), mpf(args[1]))
    if function == "normal_cdf":
        return mp.ncdf(mpf(args[0]))
    if function == "beta_ratio":
        return beta_ratio_ref(args[0], args[1], args[2])
    if function == "hyper_cdf":
        N, K, n, x = (int(v) for v in args)
        return hyper_cdf_ref(N, K, n, x)
    raise ValueError(function)


# ---- PROBACC2 plans -----------------------------------------------------------

# Points along the operating characteristic: the proportion defective p (or
# D / N) that puts the mean count of both samples, (n1 + n2) p, at
# c2 + 1 + z sqrt(c2 + 1), so that the acceptance probability runs from near
# 1 (z = -2) through about one half (z = 0) to a few per cent (z = 2) whatever
# the size of the plan; never below a fifth of (c2 + 1) / (n1 + n2).
OC_Z = (-2.0, -1.0, 0.0, 1.0, 2.0)
GROWTH_Z = (-1.0, 0.0, 1.0)


def oc_proportion(c2, n1, n2, z):
    centre = c2 + 1.0
    mean = max(centre + z * math.sqrt(centre), 0.2 * centre)
    return min(mean / (n1 + n2), 0.999)


# (group, c1, r1, c2, n1, n2, lot size)
PLANS = [
    ("small", 0, 2, 1, 8, 8, 100),
    ("small", 1, 3, 4, 20, 20, 100),
    ("small", 2, 5, 6, 32, 32, 200),
    ("small", 3, 7, 8, 50, 50, 500),
    ("typical", 1, 4, 4, 50, 100, 1000),
    ("typical", 3, 7, 8, 80, 80, 1000),
    ("typical", 5, 9, 12, 125, 125, 5000),
    ("typical", 7, 11, 18, 200, 200, 10000),
    ("typical", 11, 16, 26, 315, 315, 100000),
    ("typical", 11, 16, 26, 500, 500, 1000000),
    ("large", 25, 40, 80, 2000, 2000, 100000),
    ("large", 100, 130, 250, 10000, 10000, 1000000),
    ("large", 1000, 1100, 2100, 100000, 100000, 1000000),
]


def plan_name(c1, r1, c2, n1, n2):
    return "%d,%d,%d,%d,%d" % (c1, r1, c2, n1, n2)


def binomial_points(c1, r1, c2, n1, n2, zs):
    return [(float(c1), float(r1), float(c2), float(n1), float(n2), oc_proportion(c2, n1, n2, z))
            for z in zs]


def lot_points(c1, r1, c2, n1, n2, N, zs):
    out = []
    for z in zs:
        D = min(max(1, int(round(oc_proportion(c2, n1, n2, z) * N))), N - 1)
        out.append((float(c1), float(r1), float(c2), float(n1), float(n2), float(D), float(N)))
    return out


def growth_plan(n1):
    """A plan for samples of n1 (n2 = n1) around 1% defective."""
    m = 0.01 * n1
    c1 = int(m)
    r1 = c1 + 2 + int(2.0 * math.sqrt(m))
    c2 = max(c1 + 1, int(2.0 * m + 2.0 * math.sqrt(2.0 * m)))
    return c1, r1, c2, n1, n1


GROWTH_N1 = [10, 100, 1000, 10000, 100000, 1000000]
GROWTH_N1_LOT = 10000000
GROWTH_LOT_PLAN = (5, 9, 12, 125, 125)
GROWTH_LOTS = [300, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000]


def probacc2_ref(args):
    ints = [int(v) for v in args[:5]]
    if len(args) == 6:
        return binomial_acceptance_ref(*ints, args[5])
    return lot_size_acceptance_ref(*ints, int(args[5]), int(args[6]))


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else "bench/data/reference.txt"
    rng = random.Random(20240917)
    lines = []

    def emit(suite, case, function, inputs, ref):
        for args in inputs:
            v = ref(args)
            lines.append("%s %s %s %d %s %s" % (suite, case, function, len(args),
                                                " ".join(hexf(a) for a in args), ref_str(v)))

    for case, function, inputs in kernel_cases(rng):
        emit("kernel", case, function, inputs, lambda a, f=function: kernel_ref(f, a))

    for group, c1, r1, c2, n1, n2, N in PLANS:
        name = plan_name(c1, r1, c2, n1, n2)
        emit("probacc2", "%s/binomial/%s" % (group, name), "binomial",
             binomial_points(c1, r1, c2, n1, n2, OC_Z), probacc2_ref)
        emit("probacc2", "%s/lot_size/%s,N=%d" % (group, name, N), "lot_size",
             lot_points(c1, r1, c2, n1, n2, N, OC_Z), probacc2_ref)

    for n1 in GROWTH_N1:
        c1, r1, c2, n1, n2 = growth_plan(n1)
        emit("growth_n1", "binomial/n1=%d" % n1, "binomial",
             binomial_points(c1, r1, c2, n1, n2, GROWTH_Z), probacc2_ref)
        emit("growth_n1", "lot_size/n1=%d" % n1, "lot_size",
             lot_points(c1, r1, c2, n1, n2, GROWTH_N1_LOT, GROWTH_Z), probacc2_ref)
    for N in GROWTH_LOTS:
        emit("growth_lot", "lot_size/N=%d" % N, "lot_size",
             lot_points(*GROWTH_LOT_PLAN, N, GROWTH_Z), probacc2_ref)

    with open(out_path, "w") as f:
        f.write("# Benchmark inputs and reference values; written by tools/make_bench_reference.py.\n")
        f.write("# suite case function argc args... reference (25 significant digits)\n")
        for line in lines:
            f.write(line + "\n")
    print("%d inputs written to %s" % (len(lines), out_path))


if __name__ == "__main__":
    main()
