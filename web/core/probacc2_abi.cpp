// The page's calls into PROBACC2: plain C functions over the wasm memory, so
// that JavaScript passes a Float64Array's address and reads the results back
// from typed arrays. Each evaluation is the module's own evaluate_probacc2,
// on the default kernel path of this build (2 lanes of wasm SIMD).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "probacc2/probacc2.h"

namespace {

// The value of hexadecimal digit c, or -1.
int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

constexpr char HEX[] = "0123456789abcdef";

}  // namespace

extern "C" {

// One call: values[0..count-1] as PROBACC2 takes them (count 6 or 7). Writes
// the result (a probability or the host's missing value) to *value and the
// refused argument's position (1-based, 0 when none) to *refused; returns
// the status.
__attribute__((used)) std::int32_t tk_probacc2(double const* values, int count, double* value, std::int32_t* refused) {
    const Probacc2Outcome outcome = evaluate_probacc2(values, count);
    *value = outcome.value;
    *refused = outcome.refused_position;
    return outcome.status;
}

// Many calls: the argument lists one after the other in values, call i
// taking counts[i] of them (6 or 7). Writes status[i] and value[i].
__attribute__((used)) void tk_probacc2_rows(double const* values, std::int32_t const* counts, int rows,
                                            std::int32_t* status, double* value) {
    for (int i = 0; i < rows; ++i) {
        const Probacc2Outcome outcome = evaluate_probacc2(values, counts[i]);
        status[i] = outcome.status;
        value[i] = outcome.value;
        values += counts[i];
    }
}

// Many calls in the text form of the bit comparisons (host/refhost_bits and
// web/tests/wasm_bits.cjs): one call a line, six or seven arguments as the
// 16 hexadecimal digits of their IEEE-754 patterns, separated by blanks;
// empty lines and lines starting with '#' skipped. Returns a buffer (from
// malloc; the caller frees it) with one line per call, the status in decimal
// and the result's pattern in 16 hexadecimal digits, and its length in
// *length. On a line that is not of that form: null, with -(line number) in
// *length (and -(line number) - 1000000000 when a field is not a 16-digit
// pattern rather than the count being wrong).
__attribute__((used)) char* tk_probacc2_bits(char const* text, int size, int* length) {
    // A call's line has at least 101 bytes (six fields and five blanks), its
    // outcome at most 29 (an 11-character status).
    const std::size_t most = static_cast<std::size_t>(size) / 101 + 1;
    char* const out = static_cast<char*>(std::malloc(most * 30 + 1));
    if (out == nullptr) {
        *length = 0;
        return nullptr;
    }
    char* w = out;
    int line = 0;
    const char* p = text;
    const char* const end = text + size;
    while (p < end) {
        ++line;
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* const next = eol == nullptr ? end : eol + 1;
        if (eol == nullptr) eol = end;
        if (eol > p && eol[-1] == '\r') --eol;
        const char* q = p;
        p = next;
        // An empty line, or one starting with '#', is skipped; a line of
        // blanks is a line without arguments, as for the reference host.
        if (q == eol || *q == '#') continue;
        while (q < eol && blank(static_cast<unsigned char>(*q))) ++q;
        double values[8];
        int count = 0;
        while (q < eol) {
            const char* field = q;
            std::uint64_t bits = 0;
            int digits = 0;
            for (; q < eol && !blank(static_cast<unsigned char>(*q)); ++q, ++digits) {
                const int d = hex_digit(static_cast<unsigned char>(*q));
                if (d < 0 || digits >= 16) break;
                bits = bits << 4 | static_cast<std::uint64_t>(d);
            }
            if (digits != 16 || (q < eol && !blank(static_cast<unsigned char>(*q))) || q == field) {
                std::free(out);
                *length = -line - 1000000000;
                return nullptr;
            }
            if (count < 8) std::memcpy(&values[count], &bits, sizeof bits);
            ++count;
            while (q < eol && blank(static_cast<unsigned char>(*q))) ++q;
        }
        if (count != 6 && count != 7) {
            std::free(out);
            *length = -line;
            return nullptr;
        }
        const Probacc2Outcome outcome = evaluate_probacc2(values, count);
        char digits[12];
        int n = 0;
        std::uint32_t status = static_cast<std::uint32_t>(outcome.status);
        const bool negative = outcome.status < 0;
        if (negative) status = 0u - status;
        do {
            digits[n++] = static_cast<char>('0' + status % 10);
            status /= 10;
        } while (status != 0);
        if (negative) *w++ = '-';
        while (n > 0) *w++ = digits[--n];
        *w++ = ' ';
        std::uint64_t bits;
        std::memcpy(&bits, &outcome.value, sizeof bits);
        for (int shift = 60; shift >= 0; shift -= 4) *w++ = HEX[(bits >> shift) & 0xF];
        *w++ = '\n';
    }
    *length = static_cast<int>(w - out);
    return out;
}

}  // extern "C"
