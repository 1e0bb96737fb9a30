/*
 * Creates UUIDs and converts them to and from text. Reading and writing share one table of hyphen
 * positions, and JSON uses the same text form.
 */
#include "core/foundation/uuid.hpp"

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane {

namespace {

constexpr bool isHyphenAt(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

Uuid Uuid::random() {
    // One device per thread: opening it per id would cost a system call each.
    thread_local std::random_device device;
    return random(device);
}

// Overwrites only the version and variant bits: 0xFF becomes 0x4F in byte 6 and 0xBF in byte 8.
Uuid Uuid::withVersion4(Bytes b) {
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    return Uuid(b);
}

std::optional<Uuid> Uuid::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes b{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenAt(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        int v = text::hexDigitValue(text[i]);
        if (v < 0) return std::nullopt;
        // The first digit of a pair fills the high half. 36 characters less four hyphens leave 32
        // digits, so the index ends at 15.
        b[nibble / 2] = static_cast<std::uint8_t>(b[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
        ++nibble;
    }
    return Uuid(b);
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    std::size_t byte = 0;
    for (std::size_t i = 0; i < 36; ++i) {
        if (isHyphenAt(i)) {
            out.push_back('-');
            continue;
        }
        out.push_back(digits[bytes_[byte] >> 4]);
        out.push_back(digits[bytes_[byte] & 0x0F]);
        ++byte;
        // A byte takes two positions, so this skips the second; no hyphen falls inside a pair.
        ++i;
    }
    return out;
}

void to_json(nlohmann::json& j, const Uuid& id) { j = id.text(); }

// A value that is not a string gives nothing, as does a malformed one.
std::optional<Uuid> uuidFromJson(const json::Element& e) {
    auto s = json::asString(e);
    return s ? Uuid::fromString(*s) : std::nullopt;
}

}  // namespace orvane
