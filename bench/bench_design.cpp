// The plan searches of the probacc2 tool (design), with PROBACC2 called in
// process (the code the module runs, the same bits; no module loaded):
// - the double plan with the least ASN meeting AQL / LTPD risk points, for
//   plans with n1 in the tens (AQL 0.01, LTPD 0.05) and in the hundreds to
//   thousands (AQL 0.001, LTPD 0.005), with the default space and with r1
//   and n2 free; and the single-plan search beside it;
// - the double plan with the least ATI at a process average under
//   rectifying inspection, under an AOQ limit or the consumer's point, in a
//   lot of N (lot-size model) and with rectifying lots of N (binomial), with
//   the default space, n2 = 2 n1, and r1 and n2 free.
// Each reports its PROBACC2 calls; a search that runs out of its budget of
// calls is an error.
#include <string>

#include <benchmark/benchmark.h>

#include "plans/design.h"
#include "plans/in_process_source.h"

namespace {

using namespace plans;

InProcessSource& source() {
    static InProcessSource s;
    return s;
}

void run(benchmark::State& state, DesignRequest const& r) {
    Outcome failure;
    std::int64_t calls = 0;
    for (auto _ : state) {
        const auto found = design_double(source(), r, &failure);
        if (!found || !found->found || !found->complete) {
            state.SkipWithError("no plan, or not complete");
            break;
        }
        calls = found->evaluations;
        benchmark::DoNotOptimize(found->objective);
    }
    state.counters["probacc2_calls"] = static_cast<double>(calls);
}

void design(benchmark::State& state, double aql, double ltpd, SecondSample n2, bool r1_free, double lot) {
    DesignRequest r;
    r.aql = aql;
    r.ltpd = ltpd;
    r.n2 = n2;
    r.r1_free = r1_free;
    if (lot > 0) {
        r.model = Model::lot_of(lot);
    }
    run(state, r);
}

// The least ATI at the process average: under the AOQ limit when aoql_limit
// > 0, else under the consumer's point (ltpd, beta 0.10); lot > 0 a lot of
// that size, lot < 0 the binomial model with rectifying lots of -lot.
void ati(benchmark::State& state, double average, double aoql_limit, double ltpd, SecondSample n2, bool r1_free,
         double lot) {
    DesignRequest r;
    r.minimise = DesignObjective::Ati;
    r.process_average = average;
    r.aoql_limit = aoql_limit;
    r.ltpd = ltpd;
    r.n2 = n2;
    r.r1_free = r1_free;
    r.model = lot > 0 ? Model::lot_of(lot) : Model::binomial(-lot);
    run(state, r);
}

void single(benchmark::State& state, double aql, double ltpd) {
    DesignRequest r;
    r.aql = aql;
    r.ltpd = ltpd;
    for (auto _ : state) benchmark::DoNotOptimize(design_single(r).plan.n);
}

}  // namespace

BENCHMARK_CAPTURE(design, aql_0_01_default, 0.01, 0.05, SecondSample::Equal, false, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(design, aql_0_001_default, 0.001, 0.005, SecondSample::Equal, false, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(design, aql_0_001_double, 0.001, 0.005, SecondSample::Double, false, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(design, aql_0_01_r1_n2_free, 0.01, 0.05, SecondSample::Free, true, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(design, aql_0_001_r1_n2_free, 0.001, 0.005, SecondSample::Free, true, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(design, aql_0_001_lot_5000, 0.001, 0.005, SecondSample::Equal, false, 5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(single, aql_0_001, 0.001, 0.005)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(ati, aoql_0_01_lot_5000_default, 0.005, 0.01, 0, SecondSample::Equal, false, 5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ati, aoql_0_01_lot_5000_double, 0.005, 0.01, 0, SecondSample::Double, false, 5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ati, aoql_0_01_lot_5000_r1_n2_free, 0.005, 0.01, 0, SecondSample::Free, true, 5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ati, ltpd_0_05_lot_5000_r1_n2_free, 0.005, 0, 0.05, SecondSample::Free, true, 5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ati, aoql_0_01_rectify_5000_r1_n2_free, 0.005, 0.01, 0, SecondSample::Free, true, -5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ati, ltpd_0_05_rectify_5000_r1_n2_free, 0.005, 0, 0.05, SecondSample::Free, true, -5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ati, aoql_0_005_lot_20000_r1_n2_free, 0.002, 0.005, 0, SecondSample::Free, true, 20000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
