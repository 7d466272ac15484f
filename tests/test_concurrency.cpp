// PROBACC2 and the catalogue on many threads at once. The host may call
// evaluation routines and query the catalogue from any of its threads once
// mcn_main has returned; each call touches only its own frame and result
// slot, and the kernels share no data. So every thread must get, bit for
// bit, what a single thread gets, and a ThreadSanitizer build
// (-DTIRSOLEK_SANITIZE=thread) must report no race.
//
// Two routes, each checked against its own single-threaded results:
//  - the built module, loaded by the reference host (mcn_main called once by
//    Host::load), with catalogue queries 1 and 2 and tkvercn1 on the worker
//    threads beside the evaluations;
//  - probacc2_eval linked from the module's objects, on frames built here,
//    with the catalogue reached through mcn_main and a host context of this
//    test whose allocator may be called from any thread.
// The workload mixes both models, every validation outcome, kernel failures
// during the walk and plans whose first term underflows, so that every path
// of the routine runs on many threads at once.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/refhost.h"
#include "module/host_abi.h"
#include "module/module.h"
#include "probacc2/probacc2.h"
#include "probacc2_test_support.h"

namespace {

constexpr int THREADS = 16;
constexpr int ROUNDS = 8;
constexpr std::uint64_t MISSING_BITS = 0xFFFFD10000000000ull;
const double INF = std::numeric_limits<double>::infinity();
const double MISSING = std::bit_cast<double>(MISSING_BITS);

struct Case {
    std::vector<double> args;
    std::vector<std::uint8_t> flags_before;
};

// What one evaluation gives; compared bit for bit.
struct Outcome {
    std::int32_t status = -1;
    std::uint64_t value_bits = 0;
    std::vector<std::uint8_t> flags;
    bool frame_untouched = false;
    bool operator==(Outcome const&) const = default;
};

std::string describe(Case const& c) { return probacc2_test::describe(c.args); }

std::vector<Case> workload() {
    std::vector<std::vector<double>> fixed = {
        // binomial model
        {0, 2, 1, 5, 5, 0.1},
        {1, 4, 4, 50, 100, 0.02},
        {5, 7, 6, 3, 4, 0.2},
        {1, 5, 3, 10, 10, 0.1},
        {3, 7, 9, 10, 5, 0.45},
        {0, 8, 6, 5, 10, 0.3},
        {0, 2, 1, 5, 5, 0.0},
        {0, 2, 1, 5, 5, 1.0},
        {10, 40, 30, 2000, 3000, 0.01},
        {0, 900, 800, 1000, 1000, 0.001},  // first term far above the bulk: restart
        {0, 9, 8, 100, 100, 5e-324},       // subnormal p
        {0, 2, 1, 3e9, 5, 0.1},            // first stage fails: MISSING_VALUE
        {0, 2147483648.0, 2147483647.0 * 2, 4294967294.0, 4294967294.0, 1e-9},  // walk fails: partial sum
        // lot-size model
        {0, 2, 1, 5, 5, 3, 10},
        {1, 4, 4, 50, 100, 10, 1000},
        {2, 9, 9, 10, 5, 15, 20},
        {1, 4, 4, 50, 100, 10, 3e9},  // first stage fails
        {0, 2, 1, 5, 5, 0, 10},
        {0, 2, 1, 5, 5, 10, 10},
        {20, 60, 80, 5000, 5000, 250, 100000},
        {0, 700, 600, 1000, 1000, 5, 100000},  // first term underflows
        // validation
        {1, 2, 3, 5, 5, 0.1},
        {1, 3, 1, 5, 5, 0.1},
        {0, 2, 1, 0.5, 5, 0.1},
        {0, 2, 1, 5, 0, 0.1},
        {0, 2, 1, 5, 5, 1.0000001},
        {0, 2, 1, 5, 5, 3, 9},
        {0, 2, 1, 5, 5, 12, 11},
        {-1, MISSING, 1, 5, 5, 0.1},
        {MISSING, -1, 1, 5, 5, 0.1},
        {0, 2, 1, 5, 5, -INF},
        {-0.0, 2, 1, 5, 5, -0.0},
        {0, 2, 1, 5, 5, 3, std::nan("")},
    };
    std::vector<Case> cases;
    for (std::size_t i = 0; i < fixed.size(); ++i)
        cases.push_back({fixed[i], std::vector<std::uint8_t>(fixed[i].size(), i % 2 ? 0x80 : 0x00)});

    // Random plans of moderate size for both models, some failing validation.
    probacc2_test::Random random{20251222};
    for (int i = 0; i < 160; ++i) {
        const double n1 = random.whole(1, 400);
        const double n2 = random.whole(1, 400);
        const double c1 = random.whole(0, 20);
        const double r1 = c1 + random.whole(1, 30);
        const double c2 = c1 + random.whole(0, 40);
        std::vector<double> args = {c1, r1, c2, n1, n2};
        if (i % 2) {
            args.push_back(random.uniform());
        } else {
            const double N = n1 + n2 + random.whole(0, 2000);
            args.push_back(random.whole(0, N));
            args.push_back(N);
        }
        cases.push_back({args, std::vector<std::uint8_t>(args.size(), 0x40)});
    }
    return cases;
}

// Runs the workload on THREADS threads at once, each starting at its own
// offset, and compares every outcome with the single-threaded one. side(t)
// runs between evaluations on thread t (catalogue queries); it returns
// false on a wrong answer.
template <typename Evaluate, typename Side>
void run_concurrently(std::vector<Case> const& cases, Evaluate evaluate, Side side) {
    std::vector<Outcome> expected;
    for (Case const& c : cases) expected.push_back(evaluate(c));

    std::atomic<int> mismatches{0};
    std::atomic<int> side_failures{0};
    std::mutex report_mutex;
    std::string first_report;
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            const std::size_t n = cases.size();
            for (int round = 0; round < ROUNDS; ++round) {
                for (std::size_t j = 0; j < n; ++j) {
                    const std::size_t i = (j * (t + 1) + static_cast<std::size_t>(t) * 7 + round) % n;
                    const Outcome got = evaluate(cases[i]);
                    if (!(got == expected[i])) {
                        if (mismatches.fetch_add(1) == 0) {
                            std::lock_guard<std::mutex> lock(report_mutex);
                            first_report = describe(cases[i]) + ": status " + std::to_string(got.status) +
                                           " vs " + std::to_string(expected[i].status);
                        }
                    }
                    if (j % 16 == static_cast<std::size_t>(t) % 16 && !side(t)) side_failures.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0) << "first: " << first_report;
    EXPECT_EQ(side_failures.load(), 0) << "catalogue answers differed on some thread";
}

// ---- Through the built module and the reference host ----------------------

TEST(Concurrency, ModuleThroughTheHostMatchesOneThread) {
    refhost::Host host;
    std::string error;
    ASSERT_TRUE(host.load(TIRSOLEK_MODULE_PATH, &error)) << error;  // mcn_main, once
    refhost::Function const* f = host.find("PROBACC2");
    ASSERT_NE(f, nullptr);
    void* const routine = f->routine;
    const refhost::Identification id = host.identification();

    auto evaluate = [&](Case const& c) {
        // A frame of this call's own: Host::call_routine builds it on the
        // calling thread.
        const refhost::Call call = host.call_routine(routine, c.args, c.flags_before);
        return Outcome{call.status, call.value_bits, call.flags, call.frame_untouched && call.values_untouched};
    };
    auto side = [&](int t) {
        if (t % 3 == 0) {
            const refhost::Identification again = host.identification();  // tkvercn1 and the static blocks
            return again.version_words == id.version_words && again.image_bytes == id.image_bytes;
        }
        const std::vector<refhost::Function> list = host.functions();  // queries 1 and 2
        return list.size() == 1 && list[0].name == "PROBACC2" && list[0].min_args == 6 && list[0].max_args == 7 &&
               list[0].routine == routine;
    };
    run_concurrently(workload(), evaluate, side);
}

// ---- probacc2_eval from the module's objects, on frames built here --------

// A host context whose allocator may be called from many threads; the blocks
// are kept and freed when the test ends.
struct TestHost {
    HostAllocator allocator{&TestHost::allocate};
    std::uint8_t usage_flags[64] = {};
    HostServiceEntry directory_entries[8] = {};
    HostServiceEntry const* directory[64] = {};
    HostContext context{};
    static inline std::mutex blocks_mutex;
    static inline std::vector<void*> blocks;

    static void* allocate(HostAllocator*, std::uint64_t size, std::uint32_t) {
        void* block = std::malloc(size);
        std::lock_guard<std::mutex> lock(blocks_mutex);
        blocks.push_back(block);
        return block;
    }
    TestHost() {
        for (auto& d : directory) d = directory_entries;
        context.service_directory = directory;
        context.service_usage_flags = usage_flags;
        context.allocator = &allocator;
    }
    ~TestHost() {
        std::lock_guard<std::mutex> lock(blocks_mutex);
        for (void* b : blocks) std::free(b);
        blocks.clear();
    }
};

Outcome evaluate_in_own_frame(Case const& c) {
    const std::size_t n = c.args.size();
    std::vector<unsigned char> frame(ARGUMENT_FRAME_SLOTS_OFFSET + sizeof(ArgumentSlot) * n, 0xC3);
    std::vector<double> values = c.args;
    const std::int32_t count = static_cast<std::int32_t>(n);
    std::memcpy(frame.data() + offsetof(ArgumentFrame, count), &count, sizeof count);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char* slot = frame.data() + ARGUMENT_FRAME_SLOTS_OFFSET + sizeof(ArgumentSlot) * i;
        slot[offsetof(ArgumentSlot, flags)] = c.flags_before[i];
        double const* pointer = &values[i];
        std::memcpy(slot + offsetof(ArgumentSlot, value), &pointer, sizeof pointer);
    }
    std::vector<unsigned char> before = frame;
    double result = std::bit_cast<double>(0x5A5A5A5A5A5A5A5Aull);

    Outcome o;
    o.status = probacc2_eval(reinterpret_cast<ArgumentFrame*>(frame.data()), &result);
    o.value_bits = std::bit_cast<std::uint64_t>(result);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = ARGUMENT_FRAME_SLOTS_OFFSET + sizeof(ArgumentSlot) * i + offsetof(ArgumentSlot, flags);
        o.flags.push_back(frame[at]);
        before[at] = frame[at];
    }
    o.frame_untouched = before == frame && std::memcmp(values.data(), c.args.data(), n * sizeof(double)) == 0;
    return o;
}

TEST(Concurrency, LinkedRoutineMatchesOneThread) {
    TestHost test_host;
    ASSERT_NE(mcn_main(&test_host.context, 0), nullptr);  // once, before any other call

    auto side = [](int t) {
        void* list = catalogue_query(t % 2 ? CATALOGUE_QUERY_DESCRIPTORS : CATALOGUE_QUERY_ROUTINES);
        if (list == nullptr) return false;
        if (t % 2) {
            DescriptorList d;
            std::memcpy(&d, list, sizeof d);
            return d.count == 1 && std::strcmp(d.descriptors[0].name, "PROBACC2") == 0;
        }
        EvaluationRoutine r;
        std::memcpy(&r, static_cast<unsigned char*>(list) + offsetof(RoutineList, routines), sizeof r);
        return r == &probacc2_eval;
    };
    run_concurrently(workload(), evaluate_in_own_frame, side);
}

}  // namespace
