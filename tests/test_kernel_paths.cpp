// The lane paths of the kernels (2 lanes with SSE2, 4 with AVX2 where the
// machine has it) give the reference path's bits and statuses: for whole
// PROBACC2 evaluations of both models on the committed plan table, on seeded
// random plans of every size class, and on plans that end in a failure with
// a partial sum; and for the batch kernels themselves on random arguments,
// including the ones the lanes hand back to the one-at-a-time kernel.
//
// Under sanitizers and coverage the random counts are divided by 20 (the
// compile definitions), and TIRSOLEK_PATH_PLANS_SCALE (a number) multiplies
// them for a longer run by hand.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/kernel_lanes.h"
#include "numeric/lanes/log_gamma_cache.h"
#include "numeric/kernels.h"
#include "probacc2/probacc2.h"
#include "probacc2_test_support.h"
#include "reference_data.h"

namespace {

using probacc2_test::Random;

double plan_scale() {
    double scale = (TIRSOLEK_SANITIZED || TIRSOLEK_COVERAGE_BUILD) ? 0.05 : 1.0;
    if (char const* text = std::getenv("TIRSOLEK_PATH_PLANS_SCALE")) scale *= std::atof(text);
    return scale;
}

int scaled(int count) {
    const double n = std::ceil(count * plan_scale());
    return n < 1.0 ? 1 : static_cast<int>(n);
}

std::vector<KernelPath> lane_paths() {
    std::vector<KernelPath> paths{KernelPath::Lanes2};
    if (kernel_path_available(KernelPath::Lanes4)) paths.push_back(KernelPath::Lanes4);
    return paths;
}

std::uint64_t bits(double x) { return reference::bits_of(x); }

// One evaluation: the model's status and result bits.
struct Outcome {
    std::int32_t status;
    std::uint64_t value;
    bool operator==(Outcome const&) const = default;
};

struct Plan {
    AcceptancePlan plan;
    double p;     // binomial
    double D, N;  // lot size
    bool binomial;
};

Outcome evaluate(Plan const& pl, KernelPath path) {
    double r = std::nan("");
    const std::int32_t s = pl.binomial ? binomial_acceptance_on(pl.plan, pl.p, path, &r)
                                       : lot_size_acceptance_on(pl.plan, pl.D, pl.N, path, &r);
    return {s, bits(r)};
}

std::string describe(Plan const& pl) {
    char buf[200];
    if (pl.binomial) {
        std::snprintf(buf, sizeof buf, "binomial (%.17g, %.17g, %.17g, %.17g, %.17g, %.17g)", pl.plan.c1, pl.plan.r1,
                      pl.plan.c2, pl.plan.n1, pl.plan.n2, pl.p);
    } else {
        std::snprintf(buf, sizeof buf, "lot size (%.17g, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g)", pl.plan.c1,
                      pl.plan.r1, pl.plan.c2, pl.plan.n1, pl.plan.n2, pl.D, pl.N);
    }
    return buf;
}

// Compares every lane path with the reference on the plans; returns how
// many statuses other than STATUS_OK it saw (so a test can show it reached
// its failures).
int expect_same_on_every_path(std::vector<Plan> const& plans, int* compared) {
    int failures = 0;
    int mismatches = 0;
    for (Plan const& pl : plans) {
        const Outcome want = evaluate(pl, KernelPath::Reference);
        if (want.status != 0) ++failures;
        for (KernelPath path : lane_paths()) {
            const Outcome got = evaluate(pl, path);
            ++*compared;
            if (got == want) continue;
            if (++mismatches <= 10)
                ADD_FAILURE() << describe(pl) << " lanes " << static_cast<int>(path) << ": status " << got.status
                              << " bits " << std::hex << got.value << ", reference status " << std::dec
                              << want.status << " bits " << std::hex << want.value;
        }
    }
    EXPECT_EQ(mismatches, 0);
    return failures;
}

// ---- Random plans --------------------------------------------------------

enum class Size { Small, Typical, Large, Huge };

double log_uniform(Random& rng, double lo, double hi) {
    return std::floor(std::exp(std::log(lo) + rng.uniform() * (std::log(hi) - std::log(lo))));
}

// Sample sizes of the class; c1, r1 and c2 within the spread of the samples.
AcceptancePlan random_plan(Random& rng, Size size) {
    double lo = 1.0, hi = 50.0;
    switch (size) {
    case Size::Small: lo = 1.0, hi = 50.0; break;
    case Size::Typical: lo = 50.0, hi = 500.0; break;
    case Size::Large: lo = 500.0, hi = 1e5; break;
    case Size::Huge: lo = 1e5, hi = 2147483647.0; break;
    }
    AcceptancePlan p;
    p.n1 = log_uniform(rng, lo, hi);
    p.n2 = log_uniform(rng, lo, hi);
    const double reach = size == Size::Huge ? 60.0 : std::fmin(p.n1, 4.0 * std::sqrt(p.n1) + 4.0);
    p.c1 = rng.whole(0.0, reach);
    p.r1 = p.c1 + 2.0 + rng.whole(0.0, reach);
    p.c2 = p.c1 + 1.0 + rng.whole(0.0, 2.0 * reach);
    return p;
}

// A defect rate over the plan's operating characteristic: from 0 to about
// three times the rate its acceptance numbers stand for, now and then an
// end point or a tiny rate.
double random_rate(Random& rng, AcceptancePlan const& p) {
    const double pick = rng.uniform();
    if (pick < 0.01) return 0.0;
    if (pick < 0.02) return 1.0;
    if (pick < 0.03) return std::ldexp(rng.uniform() + 0.5, -static_cast<int>(rng.whole(30.0, 1060.0)));
    if (pick < 0.05) return rng.uniform();
    const double top = std::fmin(1.0, 3.0 * (p.c2 + 1.0) / (p.n1 + p.n2));
    return rng.uniform() * top;
}

std::vector<Plan> random_binomial(std::uint64_t seed, Size size, int count) {
    Random rng{seed};
    std::vector<Plan> plans;
    for (int i = 0; i < count; ++i) {
        Plan pl{random_plan(rng, size), 0.0, 0.0, 0.0, true};
        pl.p = random_rate(rng, pl.plan);
        plans.push_back(pl);
    }
    return plans;
}

std::vector<Plan> random_lot_size(std::uint64_t seed, Size size, int count) {
    Random rng{seed};
    std::vector<Plan> plans;
    for (int i = 0; i < count; ++i) {
        Plan pl{random_plan(rng, size), 0.0, 0.0, 0.0, false};
        const double samples = pl.plan.n1 + pl.plan.n2;
        const double most = size == Size::Huge ? 2147483647.0 : 20.0 * samples;
        pl.N = std::fmin(2147483647.0, samples + log_uniform(rng, 1.0, most));
        if (pl.N < samples) pl.N = samples;
        pl.D = std::floor(random_rate(rng, pl.plan) * pl.N);
        plans.push_back(pl);
    }
    return plans;
}

struct SizeClass {
    Size size;
    int binomial_plans;
    int lot_size_plans;
};

constexpr SizeClass SIZE_CLASSES[] = {
    {Size::Small, 120000, 120000},
    {Size::Typical, 40000, 40000},
    {Size::Large, 4000, 4000},
    {Size::Huge, 2000, 400},
};

// Plans of 10^4 to 10^6 items around a defect rate of 0.2 % to 5 %, with
// acceptance numbers at the mean: long walks whose continued fractions run
// long enough to need rescaling, and whose sums run over thousands of terms.
std::vector<Plan> wide_plans(std::uint64_t seed, bool binomial, int count) {
    Random rng{seed};
    std::vector<Plan> plans;
    for (int i = 0; i < count; ++i) {
        Plan pl{};
        pl.binomial = binomial;
        const double n = log_uniform(rng, 1e4, 1e6);
        const double rate = 0.002 + rng.uniform() * 0.048;
        const double spread = std::floor(std::sqrt(n * rate)) + 1.0;
        pl.plan = {std::floor(n * rate), 0.0, 0.0, n, std::floor(n * (0.5 + rng.uniform()))};
        pl.plan.r1 = pl.plan.c1 + 2.0 + rng.whole(0.0, 3.0 * spread);
        pl.plan.c2 = pl.plan.c1 + 1.0 + rng.whole(0.0, 4.0 * spread) + std::floor(pl.plan.n2 * rate);
        pl.p = rate * (0.9 + 0.2 * rng.uniform());
        pl.N = std::floor((n + pl.plan.n2) * (1.0 + 20.0 * rng.uniform()));
        pl.D = std::floor(pl.p * pl.N);
        plans.push_back(pl);
    }
    return plans;
}

TEST(KernelPaths, WidePlansGiveTheReferenceBits) {
    int compared = 0;
    expect_same_on_every_path(wide_plans(4711, true, scaled(300)), &compared);
    expect_same_on_every_path(wide_plans(4712, false, scaled(100)), &compared);
    EXPECT_GT(compared, scaled(400));
}

TEST(KernelPaths, RandomPlansOfEveryClassGiveTheReferenceBits) {
    int compared = 0;
    std::uint64_t seed = 20261223;
    for (SizeClass const& c : SIZE_CLASSES) {
        expect_same_on_every_path(random_binomial(seed++, c.size, scaled(c.binomial_plans)), &compared);
        expect_same_on_every_path(random_lot_size(seed++, c.size, scaled(c.lot_size_plans)), &compared);
    }
    std::printf("compared %d random evaluations against the reference path\n", compared);
    EXPECT_GT(compared, scaled(300000));
}

// A host may run a call under any rounding mode: the paths agree under each
// (the lanes take the same mode from the same control register).
TEST(KernelPaths, EveryRoundingModeGivesTheReferenceBits) {
    int compared = 0;
    std::uint64_t seed = 5150;
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::vector<Plan> plans;
        for (Size size : {Size::Small, Size::Typical, Size::Large}) {
            for (Plan const& pl : random_binomial(seed++, size, scaled(size == Size::Large ? 300 : 3000))) plans.push_back(pl);
            for (Plan const& pl : random_lot_size(seed++, size, scaled(size == Size::Large ? 300 : 3000))) plans.push_back(pl);
        }
        ASSERT_EQ(std::fesetround(mode), 0);
        expect_same_on_every_path(plans, &compared);
        std::fesetround(FE_TONEAREST);
    }
    EXPECT_GT(compared, scaled(30000));
}

// Small plans of both models with n1 = n2 whose walk reaches the count
// k = c2 - c1, whose second stage asks for the first stage's kernel
// (beta_ratio or hyper_cdf with the same arguments; the lane path takes the
// first stage's result there), with walks of one to a dozen counts around
// it, and the same plans with n2 = n1 + 1 (no count repeats the first
// stage); p from 1e-12 to 0.9 and subnormal, lots of n1 + n2 to 20 times
// that with up to three times (c2 + 1) / n1 of them defective. Under every rounding mode: the log-gamma values
// and the result the call shares are those of the same mode.
TEST(KernelPaths, WalkCountsRepeatingTheFirstStageGiveTheReferenceBits) {
    Random rng{8088};
    std::vector<Plan> plans;
    for (int i = 0; i < scaled(4000); ++i) {
        Plan pl{};
        pl.binomial = i % 8 < 4;
        pl.plan.n1 = rng.whole(1.0, 60.0);
        pl.plan.n2 = pl.plan.n1 + (i % 4 == 3 ? 1.0 : 0.0);
        pl.plan.c1 = rng.whole(0.0, std::fmin(pl.plan.n1 - 1.0, 12.0));
        const double walk = rng.whole(1.0, i % 2 == 0 ? 3.0 : 12.0);
        pl.plan.r1 = pl.plan.c1 + 1.0 + walk;
        // k = c2 - c1 within [c1 + 1, c1 + walk].
        pl.plan.c2 = 2.0 * pl.plan.c1 + rng.whole(1.0, walk);
        const double pick = rng.uniform();
        pl.p = pick < 0.05 ? std::ldexp(rng.uniform() + 0.5, -static_cast<int>(rng.whole(1023.0, 1074.0)))
                           : 0.9 * std::pow(10.0, -12.0 * rng.uniform());
        if (!pl.binomial) {
            pl.N = std::floor((pl.plan.n1 + pl.plan.n2) * (1.0 + 19.0 * rng.uniform()));
            pl.D = std::floor(std::fmin(1.0, 3.0 * (pl.plan.c2 + 1.0) / pl.plan.n1 * rng.uniform()) * pl.N);
        }
        plans.push_back(pl);
    }
    int compared = 0;
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        expect_same_on_every_path(plans, &compared);
        std::fesetround(FE_TONEAREST);
    }
    EXPECT_GT(compared, scaled(4000) * 4);
}

// The committed table of plans, through the whole evaluation (screening,
// truncation, the model and the clamp) on each path.
TEST(KernelPaths, CommittedPlanTableGivesTheReferenceBits) {
    int compared = 0;
    int mismatches = 0;
    for (int count : {6, 7}) {
        const auto plans = probacc2_test::reference_plans(count);
        ASSERT_GT(plans.size(), 100u);
        for (auto const& row : plans) {
            const Probacc2Outcome want = evaluate_probacc2_on(row.args.data(), count, KernelPath::Reference);
            for (KernelPath path : lane_paths()) {
                const Probacc2Outcome got = evaluate_probacc2_on(row.args.data(), count, path);
                ++compared;
                if (got.status == want.status && bits(got.value) == bits(want.value) &&
                    got.refused_position == want.refused_position)
                    continue;
                if (++mismatches <= 10)
                    ADD_FAILURE() << probacc2_test::describe(row.args) << " lanes " << static_cast<int>(path)
                                  << ": status " << got.status << " value " << got.value << ", reference "
                                  << want.status << " " << want.value;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    std::printf("compared %d table evaluations against the reference path\n", compared);
}

// Plans that fail part-way with a partial sum: second-stage parameters above
// 2147483647 for the lower counts of a binomial walk (1 + c2 - k) or for all
// of them (n2 - c2 + k), and lots above 2147483647 whose walk needs a term.
TEST(KernelPaths, PartialSumsAfterAFailureGiveTheReferenceBits) {
    Random rng{777};
    std::vector<Plan> plans;
    for (int i = 0; i < scaled(2000); ++i) {
        Plan pl{};
        pl.binomial = true;
        pl.plan.n1 = rng.whole(20.0, 400.0);
        pl.plan.c1 = rng.whole(0.0, 5.0);
        pl.plan.r1 = pl.plan.c1 + 2.0 + rng.whole(0.0, 60.0);
        const double over = rng.whole(0.0, 40.0);
        pl.plan.c2 = 2147483647.0 + over;
        pl.plan.n2 = pl.plan.c2 + rng.whole(1.0, 3.0e9);
        if (rng.uniform() < 0.3) {
            pl.plan.n2 = rng.whole(2147483648.0, 5.0e9);
            pl.plan.c2 = pl.plan.c1 + 1.0 + over;
        }
        pl.p = rng.uniform() * 3.0 * (over + 10.0) / pl.plan.n1;
        if (pl.p > 1.0) pl.p = rng.uniform();
        plans.push_back(pl);
    }
    for (int i = 0; i < scaled(500); ++i) {
        Plan pl{};
        pl.binomial = false;
        pl.plan.n1 = rng.whole(10.0, 300.0);
        pl.plan.n2 = rng.whole(10.0, 300.0);
        pl.plan.c1 = rng.whole(0.0, 5.0);
        pl.plan.r1 = pl.plan.c1 + 2.0 + rng.whole(0.0, 10.0);
        pl.plan.c2 = pl.plan.c1 + 1.0 + rng.whole(0.0, 10.0);
        pl.N = rng.whole(2147483648.0, 1e10);
        pl.D = std::floor(rng.uniform() * 0.1 * pl.N);
        plans.push_back(pl);
    }
    int compared = 0;
    const int failures = expect_same_on_every_path(plans, &compared);
    EXPECT_GT(failures, static_cast<int>(plans.size()) / 4);
}

// ---- The batch kernels on their own ------------------------------------

void expect_same_results(std::vector<KernelResult> const& want, std::vector<KernelResult> const& got, bool density,
                         char const* what) {
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].code, want[i].code) << what << " " << i;
        if (want[i].code == 1 && density) continue;  // beta_ratio leaves its outputs
        ASSERT_EQ(bits(got[i].value), bits(want[i].value)) << what << " " << i;
        if (density) {
            ASSERT_EQ(bits(got[i].density), bits(want[i].density)) << what << " " << i;
        }
    }
}

// beta_ratio_batch at one x over parameters from tiny to beyond the bound:
// fractions that settle fast or slowly, need rescaling, do not settle (the
// normal fallback and the failure), small first parameters, and arguments
// outside the range (x at or beyond the ends, NaN).
TEST(KernelPaths, BetaRatioBatchGivesBetaRatioBits) {
    Random rng{4242};
    int compared = 0;
    const double special_x[] = {0.0, 1.0, -0.5, 1.5, std::nan(""), 1e-300, 0.5};
    for (int round = 0; round < scaled(3000); ++round) {
        const double x = round < 7 ? special_x[round] : (rng.uniform() < 0.5 ? rng.uniform() : std::ldexp(rng.uniform(), -static_cast<int>(rng.whole(1.0, 60.0))));
        const int count = static_cast<int>(rng.whole(1.0, round % 10 == 0 ? 150.0 : 40.0));
        std::vector<double> a(count), b(count);
        for (int i = 0; i < count; ++i) {
            const double pick = rng.uniform();
            const double top = pick < 0.6 ? 200.0 : pick < 0.85 ? 1e6 : pick < 0.95 ? 3e9 : 1.0;
            a[i] = pick < 0.97 ? std::exp(rng.uniform() * std::log(top + 1.0)) : 0.0;
            b[i] = std::exp(rng.uniform() * std::log(top + 1.0));
            if (rng.uniform() < 0.5) a[i] = std::floor(a[i]) + 1.0, b[i] = std::floor(b[i]) + 1.0;
            if (rng.uniform() < 0.01) b[i] = std::nan("");
        }
        KernelMemo memo_ref;
        const BetaPoint point = beta_point(x);
        std::vector<KernelResult> want(count, KernelResult{7, -7.0, -7.0});
        beta_ratio_batch(point, a.data(), b.data(), count, KernelPath::Reference, &memo_ref, want.data());
        for (KernelPath path : lane_paths()) {
            KernelMemo memo;
            std::vector<KernelResult> got(count, KernelResult{7, -7.0, -7.0});
            beta_ratio_batch(point, a.data(), b.data(), count, path, &memo, got.data());
            expect_same_results(want, got, true, "beta_ratio_batch");
            compared += count;
        }
    }
    EXPECT_GT(compared, scaled(3000) * 20);
}

// hyper_cdf_batch over lots up to the bound, at points throughout and beyond
// the support, with every combination of the complementing moves; the
// lot's record shared by two batches, with sample sizes that repeat, that
// are the complements N - n of others, more of them than the record keeps,
// and a lot or sample of exactly half the lot (where a move leaves the
// value in place); some batches longer than the 64 evaluations set up
// together, so that a later chunk finds the record filled by an earlier one.
TEST(KernelPaths, HyperCdfBatchGivesHyperCdfBits) {
    Random rng{9191};
    int compared = 0;
    for (int round = 0; round < scaled(3000); ++round) {
        const double N = round % 50 == 0 ? rng.whole(2147483600.0, 2147483700.0) : log_uniform(rng, 1.0, 1e6);
        const double K = rng.uniform() < 0.1 ? std::floor(N / 2.0) : rng.whole(0.0, N);
        const int count = static_cast<int>(rng.whole(1.0, 40.0));
        std::vector<double> n(count), x(count);
        for (int i = 0; i < count; ++i) {
            const double pick = rng.uniform();
            n[i] = pick < 0.02   ? N + 1.0
                   : pick < 0.1  ? std::floor(N / 2.0)
                   : pick < 0.3 && i > 0 ? N - n[i - 1]
                   : pick < 0.5 && i > 0 ? n[i - 1]
                                         : rng.whole(0.0, N);
            if (n[i] < 0.0) n[i] = 0.0;
            const double lo = std::fmax(0.0, n[i] + K - N), hi = std::fmin(K, n[i]);
            x[i] = rng.uniform() < 0.03 ? hi + 1.0 : lo + std::floor(rng.uniform() * (hi - lo + 1.0));
        }
        HyperLot lot_ref;
        std::vector<KernelResult> want(count);
        hyper_cdf_batch(N, K, n.data(), x.data(), count, KernelPath::Reference, &lot_ref, want.data());
        for (KernelPath path : lane_paths()) {
            HyperLot lot;
            const int first = count / 2;
            std::vector<KernelResult> got(count);
            hyper_cdf_batch(N, K, n.data(), x.data(), first, path, &lot, got.data());
            hyper_cdf_batch(N, K, n.data() + first, x.data() + first, count - first, path, &lot, got.data() + first);
            expect_same_results(want, got, false, "hyper_cdf_batch");
            compared += count;
        }
    }
    EXPECT_GT(compared, scaled(3000) * 20);
}

// The memo's values are the functions' own, also after slots are replaced.
TEST(KernelPaths, MemoGivesTheFunctionsOwnValues) {
    KernelMemo memo;
    Random rng{31};
    for (int i = 0; i < 20000; ++i) {
        const double x = rng.uniform() < 0.5 ? rng.whole(0.0, 300.0) : std::ldexp(rng.uniform(), static_cast<int>(rng.whole(-20.0, 40.0)));
        ASSERT_EQ(bits(memo_log_gamma(&memo, x)), bits(log_gamma(x))) << x;
        const double y = rng.whole(1.0, 1e6);
        ASSERT_EQ(bits(memo_log_beta(&memo, x, y)), bits(log_beta(x, y))) << x << " " << y;
    }
    // The empty slots' key, 1.0, and zero (the log_gamma sentinel).
    EXPECT_EQ(bits(memo_log_gamma(&memo, 1.0)), bits(log_gamma(1.0)));
    EXPECT_EQ(bits(memo_log_gamma(&memo, 0.0)), bits(log_gamma(0.0)));
    KernelMemo fresh;
    EXPECT_EQ(bits(memo_log_gamma(&fresh, 1.0)), bits(log_gamma(1.0)));
}

// The lean path's factorial table holds m! exactly (checked against integer
// products), and its cache gives log_gamma's bits for every argument, found
// or computed, beyond the whole numbers it keeps and the list's end too,
// under every rounding mode.
TEST(KernelPaths, LogGammaCacheGivesLogGammasBits) {
    std::uint64_t factorial = 1;
    for (int m = 0; m < 14; ++m) {
        if (m > 0) factorial *= static_cast<std::uint64_t>(m);
        EXPECT_EQ(log_gamma_cache::FACTORIALS[m], static_cast<double>(factorial)) << m << "!";
        EXPECT_EQ(static_cast<std::uint64_t>(log_gamma_cache::FACTORIALS[m]), factorial) << m << "!";
    }
    Random rng{4711};
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        log_gamma_cache::Cache cache;
        for (int i = 0; i < 3000; ++i) {
            const double pick = rng.uniform();
            const double x = pick < 0.6   ? rng.whole(1.0, 40.0)
                             : pick < 0.8 ? rng.whole(1.0, 1e7)
                             : pick < 0.9 ? rng.whole(0.0, 40.0) + 0.5
                                          : std::ldexp(rng.uniform(), static_cast<int>(rng.whole(-30.0, 30.0)));
            const double expected = log_gamma(x);
            ASSERT_EQ(bits(log_gamma_cache::log_gamma_of(&cache, x)), bits(expected)) << x << " mode " << mode;
            ASSERT_EQ(bits(log_gamma_cache::log_gamma_of(&cache, x)), bits(expected)) << x << " mode " << mode;
        }
        std::fesetround(FE_TONEAREST);
    }
}

}  // namespace
