// std::bit_cast for a C++ library that lacks it (the libc++ of Debian's
// emscripten 3.1.6 has <bit> without bit_cast). The compiler's own builtin
// does the work, so the result is the same copy of the object's bits the
// standard function gives. Included ahead of every source of the wasm build
// (-include), never by a source itself.
#pragma once

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(From const& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast between types of different sizes");
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
