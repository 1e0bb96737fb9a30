// SHA-256 (FIPS 180-4), our own: it names Gemini's per-project folders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// Hashes bytes piece by piece: update takes them in, finish yields the 32-byte digest, and the
// chaining words, buffered bytes and running total carry the state between calls.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void update(std::string_view bytes);
    [[nodiscard]] Digest finish();

    [[nodiscard]] static Digest digest(std::string_view bytes);
    // Lower-case hexadecimal, 64 characters.
    [[nodiscard]] static std::string hex(std::string_view bytes);
    [[nodiscard]] static std::string toHex(const Digest& d);

private:
    void block(const std::uint8_t* p);
    std::array<std::uint32_t, 8> h_;
    // SHA-256 compresses 64-byte blocks, hence this size.
    std::array<std::uint8_t, 64> buf_{};
    std::size_t bufLen_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace orvane
