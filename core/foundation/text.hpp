// Text helpers over UTF-8 strings. A "character" is an extended grapheme
// cluster, as a reader sees it: counting, cutting and indexing go through
// ICU's break iterator, with a fast path for ASCII runs (where every byte is
// a character, except that CR LF is one). Byte limits never split a UTF-8
// sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::text {

// --- Graphemes -------------------------------------------------------------

// Byte offset just past the character that starts at `pos` (pos < size).
[[nodiscard]] std::size_t nextCharacter(std::string_view s, std::size_t pos);

// Byte offset where the character that ends at `pos` starts (pos > 0).
[[nodiscard]] std::size_t previousCharacter(std::string_view s, std::size_t pos);

// Number of characters.
[[nodiscard]] std::size_t characterCount(std::string_view s);

// True when `s` has more than `n` characters; walks at most n + 1 of them.
[[nodiscard]] bool hasMoreCharactersThan(std::string_view s, std::size_t n);

// The first `n` characters (all of `s` when it is shorter).
[[nodiscard]] std::string_view characterPrefix(std::string_view s, std::size_t n);

// At most `n` characters (n ≥ 1): a longer text keeps its first n − 1 and
// ends in "…".
[[nodiscard]] std::string ellipsized(std::string s, std::size_t n);

// The last `n` characters, found from the end without walking the whole text.
[[nodiscard]] std::string_view characterSuffix(std::string_view s, std::size_t n);

// The character at `index` (from 0), or nothing when the text is shorter.
[[nodiscard]] std::optional<std::string_view> characterAt(std::string_view s, std::size_t index);

namespace detail {
// ICU attaches to one text per thread at a time; a walk keeps the token of
// its attachment so that repeated steps over one text attach only once.
std::size_t nextCharacter(std::string_view s, std::size_t pos, std::uint64_t& token);
std::size_t previousCharacter(std::string_view s, std::size_t pos, std::uint64_t& token);
}  // namespace detail

// Walks characters front to back without allocating.
class CharacterCursor {
public:
    explicit CharacterCursor(std::string_view s) : s_(s) {}
    [[nodiscard]] bool atEnd() const { return pos_ >= s_.size(); }
    // The current character; empty at the end.
    [[nodiscard]] std::string_view current() const {
        if (atEnd()) return {};
        if (next_ == npos) next_ = detail::nextCharacter(s_, pos_, token_);
        return s_.substr(pos_, next_ - pos_);
    }
    void advance() {
        if (atEnd()) return;
        if (next_ == npos) next_ = detail::nextCharacter(s_, pos_, token_);
        pos_ = next_;
        next_ = npos;
    }
    [[nodiscard]] std::size_t offset() const { return pos_; }
    [[nodiscard]] std::string_view rest() const { return s_.substr(pos_); }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::string_view s_;
    std::size_t pos_ = 0;
    mutable std::size_t next_ = npos;
    mutable std::uint64_t token_ = 0;
};

// --- Scalars and classes -----------------------------------------------------

// Decodes the scalar at `pos`; an invalid sequence reads as U+FFFD of one byte.
struct DecodedScalar {
    char32_t scalar;
    std::size_t length;
};
[[nodiscard]] DecodedScalar decodeScalar(std::string_view s, std::size_t pos);
void appendUtf8(std::string& out, char32_t scalar);

// Unicode White_Space.
[[nodiscard]] bool isWhitespace(char32_t c);
// isWhitespace of an ASCII scalar, inline for loops over bytes.
[[nodiscard]] constexpr bool isAsciiWhitespace(char32_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
// Line feed, vertical tab, form feed, carriage return, NEL, LS and PS.
[[nodiscard]] bool isNewline(char32_t c);
// White space that does not break a line: spaces and tabs of any script.
[[nodiscard]] inline bool isBlank(char32_t c) { return isWhitespace(c) && !isNewline(c); }
// Letters, marks and numbers (general categories L*, M*, N*).
[[nodiscard]] bool isAlphanumeric(char32_t c);

// Character-level classes take the class of the character's first scalar.
[[nodiscard]] bool isWhitespaceCharacter(std::string_view character);
[[nodiscard]] bool isNewlineCharacter(std::string_view character);

// The whole-number value of a character made of a single scalar with an
// integral Unicode numeric value ("7", "７", "٣", "④"); nothing otherwise.
[[nodiscard]] std::optional<std::int64_t> wholeNumberValue(std::string_view character);

// --- Case and repair ---------------------------------------------------------

// Locale-independent Unicode lower-casing (full case mapping).
[[nodiscard]] std::string toLower(std::string_view s);
[[nodiscard]] std::string toUpper(std::string_view s);
// ASCII-only lower-casing, for identifiers and needles.
[[nodiscard]] std::string asciiLower(std::string_view s);

[[nodiscard]] bool isValidUtf8(std::string_view s);
// Replaces each maximal invalid subsequence with U+FFFD.
[[nodiscard]] std::string repairUtf8(std::string_view s);

// The longest prefix of at most `maxBytes` bytes that does not split a UTF-8
// sequence.
[[nodiscard]] std::string_view utf8Prefix(std::string_view s, std::size_t maxBytes);
// The longest suffix of at most `maxBytes` bytes that starts on a scalar.
[[nodiscard]] std::string_view utf8Suffix(std::string_view s, std::size_t maxBytes);

// Trims the given ASCII characters from both ends.
[[nodiscard]] std::string_view trimAscii(std::string_view s, std::string_view chars = " \t\r\n");
// Trims the scalars that `trimmed` accepts from both ends; an invalid
// sequence reads as U+FFFD.
template <typename Pred>
[[nodiscard]] std::string_view trimScalars(std::string_view s, Pred trimmed) {
    while (!s.empty()) {
        const DecodedScalar d = decodeScalar(s, 0);
        if (!trimmed(d.scalar)) break;
        s.remove_prefix(d.length);
    }
    while (!s.empty()) {
        // A scalar takes at most four bytes, so its start is at most three
        // continuation bytes back.
        std::size_t start = s.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && s.size() - start < 4) --start;
        const DecodedScalar d = decodeScalar(s, start);
        if (start + d.length != s.size() || !trimmed(d.scalar)) break;
        s.remove_suffix(d.length);
    }
    return s;
}
// Trims Unicode whitespace and newlines (by character) from both ends.
[[nodiscard]] std::string_view trimWhitespace(std::string_view s);

[[nodiscard]] inline bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
[[nodiscard]] inline bool endsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}
// As string_view::find, but fast on JSON text, where the first byte of a
// needle such as "\"key\":" occurs every few bytes.
[[nodiscard]] std::size_t find(std::string_view s, std::string_view p);
[[nodiscard]] inline bool contains(std::string_view s, std::string_view p) {
    return find(s, p) != std::string_view::npos;
}

// Up to eight needles searched together, each holding `":`, the end of a
// JSON key, such as "\"model\":\"". The pair occurs once per key in JSON
// and hardly ever in the text of values, so a search that stops only there
// passes over most bytes in bulk; the last letter of each needle's key tells
// at a glance which needles a pair may complete.
class KeyMarkers {
public:
    static constexpr std::size_t capacity = 8;

    consteval KeyMarkers(std::initializer_list<std::string_view> needles) {
        if (needles.size() > capacity) throw "too many key markers";
        for (std::string_view n : needles) {
            const std::size_t anchor = n.find("\":");
            if (anchor == std::string_view::npos) throw "a key marker holds \":";
            const auto bit = static_cast<std::uint8_t>(1u << size_);
            if (anchor == 0) atEveryPair_ |= bit;
            else byLetter_[static_cast<unsigned char>(n[anchor - 1])] |= bit;
            needles_[size_] = n;
            anchors_[size_++] = anchor;
        }
    }

    [[nodiscard]] constexpr std::size_t size() const { return size_; }
    [[nodiscard]] constexpr std::string_view operator[](std::size_t i) const { return needles_[i]; }
    [[nodiscard]] constexpr std::uint8_t all() const { return static_cast<std::uint8_t>((1u << size_) - 1); }

private:
    friend void findMarkers(std::string_view, const KeyMarkers&, std::span<std::size_t>, std::uint8_t);
    std::string_view needles_[capacity] = {};
    std::size_t anchors_[capacity] = {};
    std::uint8_t byLetter_[256] = {};
    std::uint8_t atEveryPair_ = 0;
    std::size_t size_ = 0;
};

// The first occurrence of each wanted needle (bit i stands for needle i),
// found in one pass: at[i] is where needle i first occurs, as find gives it,
// or npos, also for the needles not wanted. The pass ends once all wanted
// needles are found. at has a slot for every needle.
void findMarkers(std::string_view s, const KeyMarkers& markers, std::span<std::size_t> at, std::uint8_t wanted);
inline void findMarkers(std::string_view s, const KeyMarkers& markers, std::span<std::size_t> at) {
    findMarkers(s, markers, at, markers.all());
}

// The value of an ASCII hexadecimal digit of either case; -1 for any other byte.
[[nodiscard]] constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the ASCII digits right after the first `marker` in `s`;
// nothing when the marker is missing or no digit follows. Saturates.
[[nodiscard]] std::optional<std::int64_t> digitsAfter(std::string_view s, std::string_view marker);

}  // namespace orvane::text
