#include "core/activity/transcripts/timestamp.hpp"

#include <cstring>

#include "core/foundation/text.hpp"
#include "core/foundation/time.hpp"

namespace orvane::SessionHistory {
namespace {

constexpr int kDigitPositions[14] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};

inline std::optional<double> compose(const std::int64_t (&d)[14]) {
    const std::int64_t year = 1000 * d[0] + 100 * d[1] + 10 * d[2] + d[3];
    const std::int64_t month = 10 * d[4] + d[5];
    const std::int64_t day = 10 * d[6] + d[7];
    const std::int64_t hour = 10 * d[8] + d[9];
    const std::int64_t minute = 10 * d[10] + d[11];
    const std::int64_t second = 10 * d[12] + d[13];
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60)
        return std::nullopt;
    return static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 +
           static_cast<double>(hour * 3600 + minute * 60 + second);
}

// Digits may be any character with a whole-number value (full-width, Arabic
// and so on); such values can be large, so they are clamped before use.
std::optional<double> parseSlow(std::string_view text) {
    std::int64_t digits[14];
    text::CharacterCursor cur(text);
    int index = 0;
    for (int k = 0; k < 14; ++k) {
        while (index < kDigitPositions[k]) {
            if (cur.atEnd()) return std::nullopt;
            cur.advance();
            ++index;
        }
        if (cur.atEnd()) return std::nullopt;
        auto v = text::wholeNumberValue(cur.current());
        if (!v) return std::nullopt;
        // Values past 9 are out of range anywhere except the year; keep the
        // arithmetic bounded.
        digits[k] = *v < -100000 ? -100000 : (*v > 100000 ? 100000 : *v);
    }
    return compose(digits);
}

}  // namespace

std::optional<double> parseTimestamp(std::string_view text) {
    if (text.size() < 19) {
        // Nineteen characters need at least nineteen bytes.
        return std::nullopt;
    }
    // Fast path: the first nineteen bytes are ASCII without CR (so each is one
    // character) and the twentieth cannot extend the nineteenth. Checked a
    // word at a time: this runs for most lines of every transcript.
    std::uint64_t w[3] = {0, 0, 0};
    std::memcpy(w, text.data(), 16);
    std::memcpy(reinterpret_cast<char*>(w) + 16, text.data() + 16, text.size() > 19 ? 4 : 3);
    constexpr std::uint64_t kHigh = 0x8080808080808080ull, kOnes = 0x0101010101010101ull;
    auto hasByte = [&](std::uint64_t x, unsigned char b) {
        std::uint64_t y = x ^ (kOnes * b);
        return ((y - kOnes) & ~y & kHigh) != 0;
    };
    // Bytes 16…18 for the CR test, the rest filled with a harmless letter.
    const std::uint64_t tail = (w[2] & 0xFFFFFFull) | 0x7878787878000000ull;
    if (((w[0] | w[1] | w[2]) & kHigh) != 0 || hasByte(w[0], '\r') || hasByte(w[1], '\r') || hasByte(tail, '\r'))
        return parseSlow(text);

    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    unsigned bad = 0;
    auto digit = [&](int i) {
        unsigned d = static_cast<unsigned>(p[i]) - '0';
        bad |= (d > 9);
        return static_cast<std::int64_t>(d);
    };
    const std::int64_t digits[14] = {digit(0),  digit(1),  digit(2),  digit(3),  digit(5),  digit(6),  digit(8),
                                     digit(9),  digit(11), digit(12), digit(14), digit(15), digit(17), digit(18)};
    if (bad) return std::nullopt;
    return compose(digits);
}

std::optional<double> lineTime(std::string_view line) {
    constexpr std::string_view kTimestamp = "\"timestamp\":\"";
    auto at = text::find(line, kTimestamp);
    if (at == std::string_view::npos) return std::nullopt;
    return parseTimestamp(line.substr(at + kTimestamp.size()));
}

}  // namespace orvane::SessionHistory
