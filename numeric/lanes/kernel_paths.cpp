// kernel_paths: which lane width this machine runs, read once from cpuid.
//
// AVX2 needs three things: the processor has it (cpuid leaf 7, ebx bit 5),
// it has AVX with XSAVE enabled by the operating system (leaf 1, ecx bits 27
// and 28), and the operating system saves the YMM registers across context
// switches (xgetbv(0) has the XMM and YMM bits, 1 and 2). The module has no
// start-up code, so the answer is read on the first call that asks and kept
// in a relaxed atomic: every thread that reads it computes the same value,
// so a race costs at most a second reading. WebAssembly (the page's build)
// has no cpuid and 128-bit vectors at most: there the answer is no.
#include <atomic>
#if !defined(__EMSCRIPTEN__)
#include <cpuid.h>
#endif

#include "numeric/kernel_lanes.h"

namespace {

enum : int { NOT_READ = 0, WITHOUT_AVX2 = 1, WITH_AVX2 = 2 };
std::atomic<int> g_avx2_state{NOT_READ};

#if defined(__EMSCRIPTEN__)
bool read_avx2() { return false; }
#else
constexpr unsigned CPUID1_ECX_OSXSAVE = 1u << 27;
constexpr unsigned CPUID1_ECX_AVX = 1u << 28;
constexpr unsigned CPUID7_EBX_AVX2 = 1u << 5;
constexpr unsigned XCR0_XMM_YMM = 0x6u;

bool read_avx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, eax, ebx, ecx, edx);
    if ((ecx & CPUID1_ECX_OSXSAVE) == 0 || (ecx & CPUID1_ECX_AVX) == 0) return false;
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & XCR0_XMM_YMM) != XCR0_XMM_YMM) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & CPUID7_EBX_AVX2) != 0;
}
#endif

bool has_avx2() {
    int state = g_avx2_state.load(std::memory_order_relaxed);
    if (state == NOT_READ) {
        state = read_avx2() ? WITH_AVX2 : WITHOUT_AVX2;
        g_avx2_state.store(state, std::memory_order_relaxed);
    }
    return state == WITH_AVX2;
}

}  // namespace

bool kernel_path_available(KernelPath path) {
    switch (path) {
    case KernelPath::Reference:
    case KernelPath::Lanes2:
        return true;
    case KernelPath::Lanes4:
        return has_avx2();
    }
    return false;
}

KernelPath default_kernel_path() {
#if defined(TIRSOLEK_REFERENCE_KERNELS)
    return KernelPath::Reference;
#else
    return has_avx2() ? KernelPath::Lanes4 : KernelPath::Lanes2;
#endif
}
