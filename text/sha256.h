// SHA-256 (FIPS 180-4) of a byte string, as 64 lowercase hexadecimal digits:
// the fingerprint of a file that a validation record names.
//
//   Sha256 hash;
//   hash.update(chunk);            // as many times as the data needs
//   std::string hex = hash.hex();  // once, at the end
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

class Sha256 {
public:
    Sha256();
    void update(std::string_view bytes);
    // The digest of everything given so far; the object is spent afterwards.
    std::array<std::uint8_t, 32> digest();
    std::string hex();

private:
    void block(std::uint8_t const* p);
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pending_size_ = 0;
    std::uint64_t length_ = 0;  // bytes given
};

std::string sha256_hex(std::string_view bytes);

}  // namespace text
