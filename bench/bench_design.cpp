// The plan search of the probacc2 tool (design): the double plan with the
// least ASN meeting AQL / LTPD risk points, with PROBACC2 called in process
// (the code the module runs, the same bits; no module loaded), for plans with n1 in the tens (AQL 0.01, LTPD 0.05) and in the
// hundreds to thousands (AQL 0.001, LTPD 0.005), with the default space and
// with r1 and n2 free; and the single-plan search beside it.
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

void design(benchmark::State& state, double aql, double ltpd, SecondSample n2, bool r1_free, double lot) {
    DesignRequest r;
    r.aql = aql;
    r.ltpd = ltpd;
    r.n2 = n2;
    r.r1_free = r1_free;
    if (lot > 0) {
        r.model = Model::lot_of(lot);
    }
    Outcome failure;
    std::int64_t calls = 0;
    for (auto _ : state) {
        const auto found = design_double(source(), r, &failure);
        if (!found || !found->found) {
            state.SkipWithError("no plan");
            break;
        }
        calls = found->evaluations;
        benchmark::DoNotOptimize(found->objective);
    }
    state.counters["probacc2_calls"] = static_cast<double>(calls);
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

BENCHMARK_MAIN();
