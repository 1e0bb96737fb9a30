// A 128-bit UUID as a value. Random ones are version 4 (RFC 9562). The text
// form is the hyphenated 8-4-4-4-12 layout: written with upper-case digits,
// read in either case, so stored files keep one spelling while hand-edited
// or lower-case ids still load.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "core/foundation/json_fwd.hpp"

namespace orvane {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil UUID (all zero).
    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A new random (version 4) UUID from the operating system's random source.
    [[nodiscard]] static Uuid random();

    // A new random (version 4) UUID drawn from `source`, a uniform random bit
    // generator (tests pass a seeded engine).
    template <class Source>
    [[nodiscard]] static Uuid random(Source& source) {
        std::uniform_int_distribution<std::uint32_t> word;
        Bytes b;
        for (std::size_t i = 0; i < b.size(); i += 4) {
            std::uint32_t w = word(source);
            for (std::size_t k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(w >> (8 * k));
        }
        return withVersion4(b);
    }

    // The 36-character hyphenated text in either case; nothing for any other
    // text (no braces, no "urn:uuid:", no missing hyphens).
    [[nodiscard]] static std::optional<Uuid> fromString(std::string_view text);

    // Canonical text with upper-case hexadecimal digits.
    [[nodiscard]] std::string text() const;

    [[nodiscard]] constexpr const Bytes& bytes() const { return bytes_; }

    constexpr auto operator<=>(const Uuid&) const = default;

private:
    [[nodiscard]] static Uuid withVersion4(Bytes b);

    Bytes bytes_{};
};

// Writes the canonical text (nlohmann-json's conversion hook).
void to_json(nlohmann::json& j, const Uuid& id);

// The UUID of a JSON string in the text form above; nothing for any other value.
[[nodiscard]] std::optional<Uuid> uuidFromJson(const json::Element& e);

}  // namespace orvane

template <>
struct std::hash<orvane::Uuid> {
    std::size_t operator()(const orvane::Uuid& id) const noexcept {
        std::uint64_t h = 0;
        for (auto b : id.bytes()) h = h * 1099511628211ull ^ b;
        return static_cast<std::size_t>(h);
    }
};
