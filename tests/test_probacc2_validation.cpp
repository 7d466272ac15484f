// PROBACC2 up to the hand-over to a model, through the built module and the
// reference host: MISSING_VALUE for every refusal, the arguments screened in
// position order (non-finite by the exponent field, then negative), the plan
// checks on the truncated values in their order, and the flag byte of exactly
// one argument or-ed with 1 while every other bit stays as the host put it.
// A case that passes validation is only required not to be refused; its
// value belongs to the model tests.
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/refhost.h"

namespace {

constexpr char MODULE_PATH[] = TIRSOLEK_MODULE_PATH;

constexpr std::int32_t STATUS_BAD_ARGUMENT = 120833;
constexpr std::int32_t STATUS_INVALID_ARGUMENT = 120836;
constexpr std::uint64_t MISSING_BITS = 0xFFFFD10000000000ull;

const double MISSING = std::bit_cast<double>(MISSING_BITS);
const double INF = std::numeric_limits<double>::infinity();
const double NZ = -0.0;

enum class Outcome { Passes, Bad, Invalid };

struct Case {
    std::string what;
    std::vector<double> args;
    Outcome outcome;
    int flagged;  // 1-based argument flagged with Invalid
};

// The outcome a call must have, with the flag bytes the host started from.
void expect_outcome(Case const& c, refhost::Call const& call, std::uint8_t before) {
    SCOPED_TRACE(testing::Message() << c.what << ", flag bytes 0x" << std::hex << int{before});
    ASSERT_TRUE(call.called);
    EXPECT_TRUE(call.frame_untouched) << "the routine wrote frame bytes other than flags";
    EXPECT_TRUE(call.values_untouched) << "the routine wrote an argument value";
    ASSERT_EQ(call.flags.size(), c.args.size());
    for (std::size_t i = 0; i < call.flags.size(); ++i) {
        const bool marked = c.outcome == Outcome::Invalid && static_cast<int>(i) + 1 == c.flagged;
        EXPECT_EQ(call.flags[i], before | (marked ? 1 : 0)) << "flag byte of argument " << i + 1;
    }
    switch (c.outcome) {
        case Outcome::Passes:
            EXPECT_NE(call.status, STATUS_INVALID_ARGUMENT);
            break;
        case Outcome::Bad:
            EXPECT_EQ(call.status, STATUS_BAD_ARGUMENT);
            EXPECT_EQ(call.value_bits, MISSING_BITS);
            break;
        case Outcome::Invalid:
            EXPECT_EQ(call.status, STATUS_INVALID_ARGUMENT);
            EXPECT_EQ(call.value_bits, MISSING_BITS);
            break;
    }
}

std::vector<Case> validation_cases() {
    const Outcome P = Outcome::Passes, B = Outcome::Bad, I = Outcome::Invalid;
    return {
        // The plan checks, each on its own.
        {"valid six", {0, 2, 1, 5, 5, 0.1}, P, 0},
        {"c1 + 1 >= r1", {1, 2, 3, 5, 5, 0.1}, I, 2},
        {"c1 >= c2", {1, 3, 1, 5, 5, 0.1}, I, 3},
        {"n1 < 1", {0, 2, 1, 0.5, 5, 0.1}, I, 4},
        {"n2 < 1", {0, 2, 1, 5, 0, 0.1}, I, 5},
        {"p = 1", {0, 2, 1, 5, 5, 1}, P, 0},
        {"p = 0", {0, 2, 1, 5, 5, 0}, P, 0},
        {"p above 1 by a little", {0, 2, 1, 5, 5, 1.0000001}, I, 6},
        {"p just above 1", {0, 2, 1, 5, 5, 0x1.0000000000001p0}, I, 6},
        {"seven: N < n1 + n2", {0, 2, 1, 5, 5, 3, 9}, I, 7},
        {"seven: D above N", {0, 2, 1, 5, 5, 12, 11}, I, 7},
        {"valid seven", {0, 2, 1, 5, 5, 3, 10}, P, 0},
        {"seven: D = N", {0, 2, 1, 5, 5, 10, 10}, P, 0},
        {"seven: D = 0", {0, 2, 1, 5, 5, 0, 10}, P, 0},
        // The first failing check decides.
        {"all plan checks fail", {1, 2, 1, 0, 0, 2}, I, 2},
        {"checks 2 to 5 fail", {0, 2, 0, 0, 0, 2}, I, 3},
        {"checks 3 to 5 fail", {0, 2, 1, 0, 0, 2}, I, 4},
        {"checks 4 and 5 fail", {0, 2, 1, 5, 0, 2}, I, 5},
        {"seven: n1 and N fail", {0, 2, 1, 0, 5, 12, 3}, I, 4},
        // Truncation before the checks; p is used unchanged, D truncated.
        {"1.5 and 2.9 are the plan 1, 2", {1.5, 2.9, 3, 5, 5, 0.1}, I, 2},
        {"c1 = 0.7 is 0", {0.7, 2, 1, 5, 5, 0.1}, P, 0},
        {"c2 = 1.9 is 1, not above c1 = 1", {1, 3, 1.9, 5, 5, 0.1}, I, 3},
        {"n1 = 0.9 is 0", {0, 2, 1, 0.9, 5, 3, 10}, I, 4},
        {"sizes 5.9 and N = 10.5 are 5, 5, 10", {0, 2, 1, 5.9, 5.9, 3, 10.5}, P, 0},
        {"D = 9.7 is 9, not above N = 9.9", {0, 2, 1, 1, 1, 9.7, 9.9}, P, 0},
        {"D = 11 above N = 10.9", {0, 2, 1, 5, 5, 11, 10.9}, I, 7},
        // Nothing ties r1 or c2 to the sample sizes.
        {"r1 far above n1", {0, 1000, 1, 5, 5, 0.1}, P, 0},
        {"c1 at or above n1", {7, 9, 8, 5, 5, 0.1}, P, 0},
        {"c2 at or above r1", {0, 2, 5, 5, 5, 0.1}, P, 0},
        {"seven: r1 far above n1", {0, 1000, 1, 5, 5, 3, 10}, P, 0},
        // The sign test.
        {"negative first", {-1, 2, 1, 5, 5, 0.1}, I, 1},
        {"negative third", {0, 2, -1, 5, 5, 0.1}, I, 3},
        {"negative p", {0, 2, 1, 5, 5, -0.1}, I, 6},
        {"negative N", {0, 2, 1, 5, 5, 3, -10}, I, 7},
        {"smallest negative subnormal", {0, 2, 1, 5, -0x1p-1074, 0.1}, I, 5},
        {"most negative finite", {0, 2, 1, -DBL_MAX, 5, 0.1}, I, 4},
        {"negative first, then missing", {-1, MISSING, 1, 5, 5, 0.1}, I, 1},
        {"missing first, then negative", {MISSING, -1, 1, 5, 5, 0.1}, B, 0},
        {"minus infinity first, then negative", {-INF, -1, 1, 5, 5, 0.1}, B, 0},
        // The exponent field decides finiteness: the extremes are finite.
        {"largest finite c1", {DBL_MAX, 2, 1, 5, 5, 0.1}, I, 2},
        {"largest finite p", {0, 2, 1, 5, 5, DBL_MAX}, I, 6},
        {"smallest subnormal p", {0, 2, 1, 5, 5, 0x1p-1074}, P, 0},
        // Negative zero passes the sign test and acts as 0 from then on.
        {"-0 as c1", {NZ, 2, 1, 5, 5, 0.1}, P, 0},
        {"-0 as p", {0, 2, 1, 5, 5, NZ}, P, 0},
        {"-0 as D", {0, 2, 1, 5, 5, NZ, 10}, P, 0},
        {"-0 as r1 fails the plan check", {0, NZ, 1, 5, 5, 0.1}, I, 2},
        {"-0 as n1 fails the size check", {0, 2, 1, NZ, 5, 0.1}, I, 4},
        {"-0 as n2 fails the size check", {0, 2, 1, 5, NZ, 0.1}, I, 5},
        // Screening runs over every argument before any plan check, so a
        // later missing value shows that a -0 was not refused as negative.
        {"-0 as c1, then missing", {NZ, 2, 1, 5, 5, 3, MISSING}, B, 0},
        {"-0 as r1, then missing", {0, NZ, 1, 5, 5, 3, MISSING}, B, 0},
        {"-0 as c2, then missing", {0, 2, NZ, 5, 5, 3, MISSING}, B, 0},
        {"-0 as n1, then missing", {0, 2, 1, NZ, 5, 3, MISSING}, B, 0},
        {"-0 as n2, then missing", {0, 2, 1, 5, NZ, 3, MISSING}, B, 0},
        {"-0 as D, then missing", {0, 2, 1, 5, 5, NZ, MISSING}, B, 0},
        {"-0 as N behind a failing r1", {1, 2, 3, 5, 5, 3, NZ}, I, 2},
    };
}

// Non-finite values, each in every position of both forms: a bad argument
// without a flag, whatever the other arguments would have given.
std::vector<Case> non_finite_cases() {
    struct Kind { char const* name; std::uint64_t bits; };
    static const Kind kinds[] = {
        {"missing value", MISSING_BITS},          {"-inf", 0xFFF0000000000000ull},
        {"+inf", 0x7FF0000000000000ull},          {"quiet NaN", 0x7FF8000000000000ull},
        {"negative quiet NaN", 0xFFF8000000000000ull}, {"signalling NaN", 0x7FF0000000000001ull},
        {"negative signalling NaN", 0xFFF0000000000001ull},
    };
    std::vector<Case> cases;
    for (Kind const& kind : kinds) {
        for (std::vector<double> base : {std::vector<double>{0, 2, 1, 5, 5, 0.1}, std::vector<double>{0, 2, 1, 5, 5, 3, 10}}) {
            for (std::size_t position = 0; position < base.size(); ++position) {
                std::vector<double> args = base;
                args[position] = std::bit_cast<double>(kind.bits);
                cases.push_back({std::string(kind.name) + " as argument " + std::to_string(position + 1) + " of " +
                                     std::to_string(base.size()),
                                 args, Outcome::Bad, 0});
            }
        }
    }
    return cases;
}

class Probacc2Validation : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.load(MODULE_PATH, &error)) << error;
        ASSERT_NE(host_.find("PROBACC2"), nullptr);
    }
    void run(std::vector<Case> const& cases) {
        // Flag bytes the host starts from: the module only ors in bit 0.
        for (std::uint8_t before : {std::uint8_t{0x00}, std::uint8_t{0x80}, std::uint8_t{0xFE}}) {
            for (Case const& c : cases) {
                const std::vector<std::uint8_t> flags(c.args.size(), before);
                expect_outcome(c, host_.call("PROBACC2", c.args, flags), before);
            }
        }
    }
    refhost::Host host_;
};

TEST_F(Probacc2Validation, Examples) { run(validation_cases()); }

TEST_F(Probacc2Validation, NonFiniteArgumentsAreBad) { run(non_finite_cases()); }

TEST_F(Probacc2Validation, SetBitsAreNeverCleared) {
    // Bit 0 already set everywhere: nothing changes, whichever argument fails.
    for (Case const& c : validation_cases()) {
        const refhost::Call call = host_.call("PROBACC2", c.args, std::vector<std::uint8_t>(c.args.size(), 0xFF));
        for (std::size_t i = 0; i < call.flags.size(); ++i) EXPECT_EQ(call.flags[i], 0xFF) << c.what << ", argument " << i + 1;
    }
}

// The flag bytes sit at frame offsets 0x29 (argument 1) and 0x49 (argument 3).
TEST_F(Probacc2Validation, FlagBytesAtTheirFrameOffsets) {
    struct Offset { std::vector<double> args; std::size_t offset; };
    for (Offset const& o : {Offset{{-1, 2, 1, 5, 5, 0.1}, 0x29}, Offset{{0, 2, -1, 5, 5, 0.1}, 0x49}}) {
        alignas(16) unsigned char frame[refhost::frame_size(6)];
        const refhost::Call call = refhost::Host::call_in_frame(host_.find("PROBACC2")->routine, frame, o.args,
                                                                std::vector<std::uint8_t>(6, 0x80));
        EXPECT_EQ(call.status, STATUS_INVALID_ARGUMENT);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(frame[0x29 + 16 * i], 0x29 + 16 * i == o.offset ? 0x81 : 0x80) << "offset 0x" << std::hex << 0x29 + 16 * i;
    }
}

// Two pages, the second inaccessible; null on failure.
#if defined(_WIN32)
std::size_t page_size() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
unsigned char* map_guarded_pages(std::size_t page) {
    void* p = VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD previous;
    if (p != nullptr && !VirtualProtect(static_cast<unsigned char*>(p) + page, page, PAGE_NOACCESS, &previous)) {
        VirtualFree(p, 0, MEM_RELEASE);
        return nullptr;
    }
    return static_cast<unsigned char*>(p);
}
void unmap_pages(unsigned char* p, std::size_t) { VirtualFree(p, 0, MEM_RELEASE); }
#else
std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
unsigned char* map_guarded_pages(std::size_t page) {
    void* p = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (mprotect(static_cast<unsigned char*>(p) + page, page, PROT_NONE) != 0) {
        munmap(p, 2 * page);
        return nullptr;
    }
    return static_cast<unsigned char*>(p);
}
void unmap_pages(unsigned char* p, std::size_t page) { munmap(p, 2 * page); }
#endif

// The six-argument frame ends exactly at a page boundary and the page after
// it is inaccessible: a read of slot 7 or beyond would fault.
TEST_F(Probacc2Validation, SixArgumentCallReadsNothingBeyondSlotSix) {
    const std::size_t page = page_size();
    unsigned char* const pages = map_guarded_pages(page);
    ASSERT_NE(pages, nullptr);
    unsigned char* const guard = pages + page;

    unsigned char* const frame = guard - refhost::frame_size(6);
    ASSERT_EQ(refhost::frame_size(6), 0x28u + 16u * 6u);
    double* const values = reinterpret_cast<double*>(frame) - 6;  // the values just below the frame

    void* routine = host_.find("PROBACC2")->routine;
    for (Case const& c : std::vector<Case>{
             {"valid", {0, 2, 1, 5, 5, 0.1}, Outcome::Passes, 0},
             {"p = 1", {0, 2, 1, 5, 5, 1}, Outcome::Passes, 0},
             {"p above 1", {0, 2, 1, 5, 5, 1.5}, Outcome::Invalid, 6},
             {"negative p", {0, 2, 1, 5, 5, -1}, Outcome::Invalid, 6},
             {"missing p", {0, 2, 1, 5, 5, MISSING}, Outcome::Bad, 0},
             {"c1 + 1 >= r1", {1, 2, 3, 5, 5, 0.1}, Outcome::Invalid, 2},
         }) {
        expect_outcome(c, refhost::Host::call_in_frame(routine, frame, c.args, {}, values), 0);
    }
    unmap_pages(pages, page);
}

// Many threads on one host, each call with its own frame and result slot.
TEST_F(Probacc2Validation, ConcurrentCallsKeepToTheirFrames) {
    const std::vector<Case> cases = validation_cases();
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                for (std::size_t k = 0; k < cases.size(); ++k) {
                    Case const& c = cases[(k + static_cast<std::size_t>(t)) % cases.size()];
                    const std::uint8_t before = static_cast<std::uint8_t>(0x10 * t);
                    const refhost::Call call =
                        host_.call("PROBACC2", c.args, std::vector<std::uint8_t>(c.args.size(), before));
                    bool ok = call.called && call.frame_untouched && call.values_untouched;
                    for (std::size_t i = 0; ok && i < call.flags.size(); ++i) {
                        const bool marked = c.outcome == Outcome::Invalid && static_cast<int>(i) + 1 == c.flagged;
                        ok = call.flags[i] == (before | (marked ? 1 : 0));
                    }
                    if (c.outcome == Outcome::Invalid)
                        ok = ok && call.status == STATUS_INVALID_ARGUMENT && call.value_bits == MISSING_BITS;
                    else if (c.outcome == Outcome::Bad)
                        ok = ok && call.status == STATUS_BAD_ARGUMENT && call.value_bits == MISSING_BITS;
                    else
                        ok = ok && call.status != STATUS_INVALID_ARGUMENT;
                    if (!ok) ++failures[static_cast<std::size_t>(t)];
                }
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

TEST_F(Probacc2Validation, HostKeepsToTheDescriptorBounds) {
    EXPECT_FALSE(host_.call("PROBACC2", {0, 2, 1, 5, 5}).called);
    EXPECT_FALSE(host_.call("PROBACC2", {0, 2, 1, 5, 5, 3, 10, 1}).called);
}

}  // namespace
