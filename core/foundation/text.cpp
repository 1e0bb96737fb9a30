/*
 * Works on UTF-8 held in plain byte strings: decoding and encoding scalars, walking user-perceived
 * characters, searching, changing case, repairing bad bytes and cutting at byte limits. Positions
 * are byte offsets throughout. A character walk tries the cheap answers first (ASCII pairs, then
 * the break classes of two scalars) and asks ICU only when those leave the boundary open; without
 * ICU it goes scalar by scalar. A walk keeps a token, starting at zero, that tells the thread's
 * shared iterator whether it is still attached to that walk's string. Searches run in wide blocks
 * where the processor allows and hand their position on to narrower loops for the tail.
 */
#include "core/foundation/text.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utext.h>

#include <simdjson.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/foundation/saturating.hpp"

namespace orvane::text {
namespace {

inline bool isAscii(unsigned char c) { return c < 0x80; }
inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One character break iterator per thread, opened on first use; ICU
// iterators are costly to open and not safe to share.
class Breaker {
public:
    Breaker() {
        UErrorCode status = U_ZERO_ERROR;
        iter_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        // A null iterator is a lasting state for this thread: attach then returns false and
        // callers fall back to whole scalars.
        if (U_FAILURE(status)) iter_ = nullptr;
    }
    ~Breaker() {
        if (iter_) ubrk_close(iter_);
        if (text_) utext_close(text_);
    }
    Breaker(const Breaker&) = delete;
    Breaker& operator=(const Breaker&) = delete;

    // Attaches unless the caller's token shows it is attached already.
    bool attach(std::string_view s, std::uint64_t& token) {
        if (!iter_) return false;
        // Zero means the walk has not attached yet. The counter grows with each attachment, so a
        // second walk makes the first one's token stale: walk A holds 1, walk B attaches and gets
        // 2, and A's next step sees 1 against 2 and attaches again as 3.
        if (token != 0 && token == token_) return true;
        UErrorCode status = U_ZERO_ERROR;
        // The UText is reused once it exists, and it refers to the caller's bytes instead of
        // copying them, so the string must stay alive and unchanged while its token is in use. Its
        // native indexes for UTF-8 are byte offsets, which is why no conversion is needed below.
        text_ = utext_openUTF8(text_, s.data(), static_cast<int64_t>(s.size()), &status);
        if (U_FAILURE(status)) return false;
        ubrk_setUText(iter_, text_, &status);
        if (U_FAILURE(status)) return false;
        token = ++token_;
        return true;
    }
    std::size_t following(std::size_t pos, std::size_t size) {
        int32_t r = ubrk_following(iter_, static_cast<int32_t>(pos));
        // Moves on by at least one byte whatever ICU answers, so that loops over the text come to
        // an end.
        if (r == UBRK_DONE || static_cast<std::size_t>(r) <= pos) return std::min(size, pos + 1);
        return static_cast<std::size_t>(r);
    }
    std::size_t preceding(std::size_t pos) {
        int32_t r = ubrk_preceding(iter_, static_cast<int32_t>(pos));
        // The caller must pass a pos above zero, or pos - 1 would wrap.
        if (r == UBRK_DONE || r < 0 || static_cast<std::size_t>(r) >= pos) return pos - 1;
        return static_cast<std::size_t>(r);
    }

private:
    UBreakIterator* iter_ = nullptr;
    UText* text_ = nullptr;
    std::uint64_t token_ = 0;
};

Breaker& breaker() {
    thread_local Breaker b;
    return b;
}

// Fallback when ICU is unavailable or the text is too long for its 32-bit
// offsets: one scalar per character.
std::size_t scalarEnd(std::string_view s, std::size_t pos) {
    return pos + decodeScalar(s, pos).length;
}

// A boundary that UAX #29 settles from the two scalars alone: a control on
// either side (CR LF excepted), or both of class Other. Everything else
// (marks, joiners, Hangul, regional indicators, prepends) goes to ICU.
int graphemeBreakClass(char32_t c) {
    // The BMP's classes in one table, filled once: ICU's property lookup is
    // the largest cost of walking non-ASCII text otherwise.
    static const std::unique_ptr<std::uint8_t[]> bmp = [] {
        // One byte for each of the 65,536 code points; the class values are small enough to fit.
        // Initialisation of a function-local static is thread-safe, so threads can share the table
        // and only read it afterwards.
        auto t = std::make_unique<std::uint8_t[]>(0x10000);
        for (UChar32 u = 0; u < 0x10000; ++u)
            t[u] = static_cast<std::uint8_t>(u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK));
        return t;
    }();
    if (c < 0x10000) return bmp[c];
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// True means a boundary for certain; false means undecided, not joined. Two CJK ideographs are
// both of class Other and give true. The letter e before U+0301 gives false, because the mark is
// of class Extend, and the caller then asks ICU.
bool certainBreak(char32_t a, char32_t b) {
    const int ga = graphemeBreakClass(a);
    const int gb = graphemeBreakClass(b);
    // This test must come before the general one for controls, which would otherwise split CR LF.
    if (ga == U_GCB_CR) return gb != U_GCB_LF;
    if (ga == U_GCB_LF || ga == U_GCB_CONTROL) return true;
    if (gb == U_GCB_CONTROL || gb == U_GCB_CR || gb == U_GCB_LF) return true;
    return ga == U_GCB_OTHER && gb == U_GCB_OTHER;
}

}  // namespace

// --- Scalars -------------------------------------------------------------------

DecodedScalar decodeScalar(std::string_view s, std::size_t pos) {
    // The caller must make sure that pos is below the size, as the first byte is read unchecked.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    unsigned char c0 = p[pos];
    if (c0 < 0x80) return {c0, 1};
    std::size_t need;
    char32_t cp;
    // The allowed range of the second byte, narrowed below for four lead bytes; later bytes use
    // the full 80 to BF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the error case.
    if (c0 >= 0xC2 && c0 <= 0xDF) { need = 1; cp = c0 & 0x1F; }
    else if (c0 >= 0xE0 && c0 <= 0xEF) {
        need = 2; cp = c0 & 0x0F;
        // After E0 a smaller second byte would be an overlong form; after ED a larger one would
        // encode a surrogate.
        if (c0 == 0xE0) lo = 0xA0;
        if (c0 == 0xED) hi = 0x9F;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        need = 3; cp = c0 & 0x07;
        // After F0 a smaller second byte would be overlong; after F4 a larger one would pass
        // U+10FFFF.
        if (c0 == 0xF0) lo = 0x90;
        if (c0 == 0xF4) hi = 0x8F;
    } else {
        return {0xFFFD, 1};
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        // On failure the length covers just the bytes that fitted, so the offending byte is
        // decoded afresh next time. E2 82 41 gives U+FFFD with length 2, and the 41 is then read
        // as the letter A.
        if (pos + i >= n) return {0xFFFD, i};
        unsigned char c = p[pos + i];
        unsigned char l = (i == 1) ? lo : 0x80, h = (i == 1) ? hi : 0xBF;
        if (c < l || c > h) return {0xFFFD, i};
        // Six more bits per byte. For E2 82 AC, cp goes from 2 to 0x82 and then to 0x20AC, the
        // euro sign.
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, need + 1};
}

void appendUtf8(std::string& out, char32_t c) {
    // Surrogates and values beyond Unicode have no UTF-8 form, so U+FFFD stands in and the output
    // stays well formed.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC splits into 2, 2 and 0x2C, which are written as E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isWhitespace(char32_t c) {
    if (c < 0x80) return isAsciiWhitespace(c);
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isNewline(char32_t c) {
    // The range takes in vertical tab and form feed as well as LF and CR; the others are next
    // line, line separator and paragraph separator.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isAlphanumeric(char32_t c) {
    // Setting bit 0x20 folds upper case onto lower case, so one range test covers both.
    if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    int32_t mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    // Marks count too, so a combining accent on its own is alphanumeric here.
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isWhitespaceCharacter(std::string_view ch) {
    // Only the first scalar decides, so CR LF passes as whitespace and so does a space carrying a
    // combining mark.
    return !ch.empty() && isWhitespace(decodeScalar(ch, 0).scalar);
}

bool isNewlineCharacter(std::string_view ch) {
    return !ch.empty() && isNewline(decodeScalar(ch, 0).scalar);
}

std::optional<std::int64_t> wholeNumberValue(std::string_view ch) {
    if (ch.empty()) return std::nullopt;
    if (ch.size() == 1) {
        unsigned char c = static_cast<unsigned char>(ch[0]);
        if (c >= '0' && c <= '9') return c - '0';
        if (c < 0x80) return std::nullopt;
    }
    DecodedScalar d = decodeScalar(ch, 0);
    // The character must be exactly one scalar: a digit with a combining mark after it has bytes
    // left over and yields nothing.
    if (d.length != ch.size() || d.scalar == 0xFFFD) return std::nullopt;
    double v = u_getNumericValue(static_cast<UChar32>(d.scalar));
    // Fractions are refused: U+00BD has the value 0.5, which differs from its floor. The Roman
    // numeral U+2167 passes and gives 8.
    if (v == U_NO_NUMERIC_VALUE || !std::isfinite(v) || v != std::floor(v)) return std::nullopt;
    // The limit lies below 2^53, up to which a double holds each whole number exactly, and it
    // keeps the cast within range.
    if (std::fabs(v) > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

// --- Graphemes -----------------------------------------------------------------

namespace {

// The scalar ending at `end`, when the bytes before it form a valid one.
std::optional<DecodedScalar> scalarBefore(std::string_view s, std::size_t end, std::size_t& start) {
    // Needs end above zero. Stepping back over at most three continuation bytes is enough, as a
    // scalar has at most four bytes.
    std::size_t p = end - 1;
    for (int back = 0; back < 3 && p > 0 && isContinuation(static_cast<unsigned char>(s[p])); ++back) --p;
    DecodedScalar d = decodeScalar(s, p);
    // The decoded scalar must end exactly at the given end. In 41 80 the step back reaches the A,
    // whose single byte stops short of it, so the stray 80 gives no result.
    if (d.scalar == 0xFFFD || p + d.length != end) return std::nullopt;
    start = p;
    return d;
}

}  // namespace

namespace detail {

std::size_t nextCharacter(std::string_view s, std::size_t pos, std::uint64_t& token) {
    const std::size_t n = s.size();
    if (pos >= n) return n;
    auto c = static_cast<unsigned char>(s[pos]);
    // Two ASCII bytes in a row are settled without decoding. When the next byte is not ASCII it
    // may be a combining mark, so the code below looks at it.
    if (isAscii(c)) {
        if (pos + 1 == n) return n;
        auto d = static_cast<unsigned char>(s[pos + 1]);
        // Nothing extends CR LF, so the pair ends here whatever follows.
        if (c == '\r' && d == '\n') return pos + 2;
        if (isAscii(d)) return pos + 1;
    }
    // Most non-ASCII text (box drawing, CJK, accented letters) breaks between
    // every pair of scalars; ICU's iterator costs far more per step.
    if (DecodedScalar a = decodeScalar(s, pos); a.scalar != 0xFFFD) {
        const std::size_t next = pos + a.length;
        // A scalar that reaches the end of the text has nothing left to join.
        if (next >= n) return n;
        if (DecodedScalar b = decodeScalar(s, next); b.scalar != 0xFFFD && certainBreak(a.scalar, b.scalar)) return next;
    }
    // The size test comes first, so that attach never sees a length that its 32-bit offsets cannot
    // hold.
    if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) || !breaker().attach(s, token)) {
        return scalarEnd(s, pos);
    }
    return breaker().following(pos, n);
}

std::size_t previousCharacter(std::string_view s, std::size_t pos, std::uint64_t& token) {
    if (pos == 0) return 0;
    // A pos beyond the end is treated as the end, which keeps the reads before it within the text.
    if (pos > s.size()) pos = s.size();
    auto c = static_cast<unsigned char>(s[pos - 1]);
    if (isAscii(c)) {
        if (pos == 1) return 0;
        auto b = static_cast<unsigned char>(s[pos - 2]);
        // With LF at the end, the byte before it must be checked for CR before the ASCII pair rule
        // applies, or the walk would stop inside CR LF.
        if (c == '\n' && b == '\r') return pos - 2;
        if (isAscii(b)) return pos - 1;
    }
    std::size_t bStart = 0, aStart = 0;
    if (auto b = scalarBefore(s, pos, bStart)) {
        if (bStart == 0) return 0;
        // The boundary in question lies between a and b, so a certain break there makes bStart the
        // start of the last character.
        if (auto a = scalarBefore(s, bStart, aStart); a && certainBreak(a->scalar, b->scalar)) return bStart;
    }
    if (s.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) || !breaker().attach(s, token)) {
        // Without ICU, go back one scalar: a byte, plus up to three more while still on a
        // continuation byte.
        std::size_t p = pos - 1;
        int back = 0;
        while (p > 0 && back < 3 && isContinuation(static_cast<unsigned char>(s[p]))) { --p; ++back; }
        return p;
    }
    return breaker().preceding(pos);
}

}  // namespace detail

std::size_t nextCharacter(std::string_view s, std::size_t pos) {
    // A fresh token makes each call that reaches ICU attach again. Loops over one string should
    // keep a token and use the detail version, as the functions below do.
    std::uint64_t token = 0;
    return detail::nextCharacter(s, pos, token);
}

std::size_t previousCharacter(std::string_view s, std::size_t pos) {
    std::uint64_t token = 0;
    return detail::previousCharacter(s, pos, token);
}

std::size_t characterCount(std::string_view s) {
    std::size_t count = 0;
    std::size_t pos = 0;
    std::uint64_t token = 0;
    const std::size_t n = s.size();
    while (pos < n) {
        // Tight loop over plain ASCII; CR LF counts once.
        auto c = static_cast<unsigned char>(s[pos]);
        // An ASCII byte followed by ASCII or by the end of the text is complete by itself. The
        // five bytes of "a", CR, LF and U+00E9 count as three: one step of one byte, one of two
        // for CR LF, and one through nextCharacter.
        if (isAscii(c) && (pos + 1 == n || isAscii(static_cast<unsigned char>(s[pos + 1])))) {
            pos += (c == '\r' && pos + 1 < n && s[pos + 1] == '\n') ? 2 : 1;
        } else {
            pos = detail::nextCharacter(s, pos, token);
        }
        ++count;
    }
    return count;
}

bool hasMoreCharactersThan(std::string_view s, std::size_t n) {
    if (s.size() <= n) return false;  // every character takes at least one byte
    // Walks at most n characters in place of counting the whole text.
    return characterPrefix(s, n).size() < s.size();
}

namespace {

// In a run of ASCII bytes without CR every byte is a character of its own,
// except that the run's last byte may join what follows it (a combining
// mark) and its first byte may join what precedes it (a prepended mark, or
// CR before LF). Cutting long transcript lines walks such runs in bulk.
bool isPlainAscii(unsigned char c) { return c < 0x80 && c != '\r'; }

// Eight bytes, all plain ASCII.
bool isPlainAsciiWord(const char* p) {
    std::uint64_t w;
    // The copy allows an address of any alignment.
    std::memcpy(&w, p, 8);
    constexpr std::uint64_t kHigh = 0x8080808080808080ull, kOnes = 0x0101010101010101ull;
    // The XOR turns a CR byte into zero; subtracting one from each byte then sets the high bit of
    // a zero byte. A borrow can wrongly flag the byte above it, but only when a real CR is
    // present, so the answer for the word stays right.
    const std::uint64_t cr = w ^ (kOnes * '\r');
    return ((w | ((cr - kOnes) & ~cr)) & kHigh) == 0;
}

// The number of plain ASCII bytes from pos on, counting at most `most`.
std::size_t plainRunAfter(std::string_view s, std::size_t pos, std::size_t most) {
    // The caller must keep `most` within the bytes that remain after pos. Full words go first and
    // the loop by bytes finishes: with 11 allowed, one word and three single bytes.
    std::size_t run = 0;
    while (run + 8 <= most && isPlainAsciiWord(s.data() + pos + run)) run += 8;
    while (run < most && isPlainAscii(static_cast<unsigned char>(s[pos + run]))) ++run;
    return run;
}

// The number of plain ASCII bytes before pos, counting at most `most`.
std::size_t plainRunBefore(std::string_view s, std::size_t pos, std::size_t most) {
    // Here `most` must not exceed pos, since the words are read backwards from there.
    std::size_t run = 0;
    while (run + 8 <= most && isPlainAsciiWord(s.data() + pos - run - 8)) run += 8;
    while (run < most && isPlainAscii(static_cast<unsigned char>(s[pos - 1 - run]))) ++run;
    return run;
}

}  // namespace

std::string_view characterPrefix(std::string_view s, std::size_t n) {
    if (s.size() <= n) return s;  // every character takes at least one byte
    std::size_t pos = 0;
    std::uint64_t token = 0;
    for (std::size_t i = 0; i < n && pos < s.size();) {
        // Looks at one byte more than the characters still wanted, because the last byte of a run
        // is held back. For "abcdef" and n = 3 the run is 4, so one step of 3 finishes the cut.
        const std::size_t run = plainRunAfter(s, pos, std::min(s.size() - pos, n - i + 1));
        // A run of one would give a step of zero and loop for ever, so nextCharacter takes that
        // byte. With "abc" followed by U+0301 and n = 3, the bulk step takes "ab" and
        // nextCharacter then takes the c together with its mark.
        if (run >= 2) {
            const std::size_t step = std::min(run - 1, n - i);
            pos += step;
            i += step;
            continue;
        }
        pos = detail::nextCharacter(s, pos, token);
        ++i;
    }
    return s.substr(0, pos);
}

std::string ellipsized(std::string s, std::size_t n) {
    if (!hasMoreCharactersThan(s, n)) return s;
    // The ellipsis fills the last of the n places: with n = 5, "abcdefg" becomes "abcd" plus the
    // ellipsis, while "abcde" is returned as it is.
    std::string cut(characterPrefix(s, n - 1));
    cut.append("\xE2\x80\xA6");
    return cut;
}

std::string_view characterSuffix(std::string_view s, std::size_t n) {
    if (s.size() <= n) return s;  // every character takes at least one byte
    std::size_t pos = s.size();
    std::uint64_t token = 0;
    for (std::size_t i = 0; i < n && pos > 0;) {
        // The mirror of characterPrefix: pos is a known boundary, so the byte held back is the
        // leftmost of the run, which could belong to something before it.
        const std::size_t run = plainRunBefore(s, pos, std::min(pos, n - i + 1));
        if (run >= 2) {
            const std::size_t step = std::min(run - 1, n - i);
            pos -= step;
            i += step;
            continue;
        }
        pos = detail::previousCharacter(s, pos, token);
        ++i;
    }
    return s.substr(pos);
}

// Walks from the start of the text on each call, so the cost grows with the index. An index at or
// past the character count gives no value.
std::optional<std::string_view> characterAt(std::string_view s, std::size_t index) {
    std::size_t pos = 0;
    std::uint64_t token = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (pos >= s.size()) return std::nullopt;
        pos = detail::nextCharacter(s, pos, token);
    }
    if (pos >= s.size()) return std::nullopt;
    return s.substr(pos, detail::nextCharacter(s, pos, token) - pos);
}

// --- Search ------------------------------------------------------------------------

// Most bytes of JSON text are quotes, colons and braces, so a search that
// stops at each occurrence of the needle's first byte crawls. This one tests
// a block of positions at a time for three of its letters (first, middle,
// last) and compares the whole needle only where all three match.
namespace {

bool isPunctuation(char c) { return c == '"' || c == ':' || c == '{' || c == '}' || c == ',' || c == ' '; }

struct Probe {
    std::size_t first, middle, last;
};

Probe probeOf(std::string_view needle) {
    const std::size_t k = needle.size();
    // Needs a needle of at least one byte; find answers an empty one before it gets here.
    std::size_t p1 = 0, p3 = k - 1;
    while (p1 < k - 1 && isPunctuation(needle[p1])) ++p1;
    while (p3 > p1 && isPunctuation(needle[p3])) --p3;
    // For "type": with its quotes and colon, p1 stops at 1 and p3 at 4, so the probes are t, y and
    // e. A needle made only of punctuation gets its last byte three times, which costs speed but
    // not correctness.
    return {p1, p1 + (p3 - p1) / 2, p3};
}

#if defined(__x86_64__)
// Thirty-two positions per step where the processor has AVX2.
__attribute__((target("avx2"))) std::size_t findBlocks32(std::string_view text, std::string_view needle,
                                                         std::size_t& i) {
    const std::size_t k = needle.size();
    const Probe p = probeOf(needle);
    const __m256i first = _mm256_set1_epi8(needle[p.first]), middle = _mm256_set1_epi8(needle[p.middle]),
                  last = _mm256_set1_epi8(needle[p.last]);
    // The last of the 32 starts is i + 31 and needs k bytes from there, which also bounds the
    // three loads. On a miss, i is left at the first start not yet tested, for the next stage.
    for (; i + k + 31 <= text.size(); i += 32) {
        const char* base = text.data() + i;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + p.first));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + p.middle));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + p.last));
        const __m256i hits = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, middle)), _mm256_cmpeq_epi8(c, last));
        // Bits are taken from the lowest up and each is cleared after its test, so the first full
        // match in the block is the one returned.
        for (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
            const auto bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (std::memcmp(base + bit, needle.data(), k) == 0) return i + bit;
        }
    }
    return std::string_view::npos;
}

// Static initialisers may run before the processor check is set up.
const bool kHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

#if defined(__SSE2__)
std::size_t findBlocks16(std::string_view text, std::string_view needle, std::size_t& i) {
    const std::size_t k = needle.size();
    const Probe p = probeOf(needle);
    const __m128i first = _mm_set1_epi8(needle[p.first]), middle = _mm_set1_epi8(needle[p.middle]),
                  last = _mm_set1_epi8(needle[p.last]);
    auto at = [](const char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    // Continues from the i it is given: the tail after the 32-wide search, or the whole text where
    // that did not run.
    for (; i + k + 15 <= text.size(); i += 16) {
        const char* base = text.data() + i;
        const __m128i hits = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(base + p.first), first),
                                                         _mm_cmpeq_epi8(at(base + p.middle), middle)),
                                           _mm_cmpeq_epi8(at(base + p.last), last));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
            const auto bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (std::memcmp(base + bit, needle.data(), k) == 0) return i + bit;
        }
    }
    return std::string_view::npos;
}
#endif

// memcmp(a, b, n) == 0 for the short needles of findMarkers, without a call.
bool sameBytes(const char* a, const char* b, std::size_t n) {
    // Both pointers must have n readable bytes; nothing past them is touched. For n = 11 this
    // compares one word and then three bytes.
    std::uint64_t x, y;
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n > 0; ++a, ++b, --n) {
        if (*a != *b) return false;
    }
    return true;
}

// The key-end pairs of findMarkers: every position where `":` starts is
// handed to `at`, in order, until it returns true.
template <class At>
bool pairsScalar(std::string_view text, std::size_t& i, const At& at) {
    for (; i + 1 < text.size(); ++i) {
        if (text[i] == '"' && text[i + 1] == ':' && at(i)) return true;
    }
    return false;
}

#if defined(__x86_64__)
template <class At>
__attribute__((target("avx2"))) bool pairs32(std::string_view text, std::size_t& i, const At& at) {
    const __m256i quote = _mm256_set1_epi8('"'), colon = _mm256_set1_epi8(':');
    // The second load starts one byte later, so a step needs 33 bytes. A pair that straddles two
    // blocks is still found, in the block that holds its quote.
    for (; i + 33 <= text.size(); i += 32) {
        const char* base = text.data() + i;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 1));
        const __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(a, quote), _mm256_cmpeq_epi8(b, colon));
        for (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
            if (at(i + static_cast<unsigned>(__builtin_ctz(mask)))) return true;
        }
    }
    return false;
}
#endif

#if defined(__SSE2__)
template <class At>
bool pairs16(std::string_view text, std::size_t& i, const At& at) {
    const __m128i quote = _mm_set1_epi8('"'), colon = _mm_set1_epi8(':');
    // Seventeen bytes for the same reason: sixteen quotes to test and the byte after the last one.
    for (; i + 17 <= text.size(); i += 16) {
        const char* base = text.data() + i;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 1));
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(a, quote), _mm_cmpeq_epi8(b, colon));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
            if (at(i + static_cast<unsigned>(__builtin_ctz(mask)))) return true;
        }
    }
    return false;
}
#endif

}  // namespace

void findMarkers(std::string_view text, const KeyMarkers& markers, std::span<std::size_t> at, std::uint8_t wanted) {
    // The span must hold a slot for each marker. Slots of markers that are not wanted are set to
    // npos as well.
    for (std::size_t m = 0; m < markers.size(); ++m) at[m] = std::string_view::npos;
    // Bit m stands for needle m, both here and in the candidate masks.
    unsigned missing = wanted & markers.all();
    if (missing == 0) return;
    // A needle occurs at q exactly when its pair occurs at q + anchor, so the
    // first pair that completes it gives its first occurrence.
    const auto atPair = [&](std::size_t pair) {
        // Markers in this mask are tried at each pair; the rest are picked by the byte just before
        // the quote, which the first position of the text does not have.
        unsigned candidates = markers.atEveryPair_;
        if (pair > 0) candidates |= markers.byLetter_[static_cast<unsigned char>(text[pair - 1])];
        for (candidates &= missing; candidates != 0; candidates &= candidates - 1) {
            const auto m = static_cast<std::size_t>(__builtin_ctz(candidates));
            const std::string_view needle = markers.needles_[m];
            // The needle would begin before the text, and the subtraction below would wrap.
            if (pair < markers.anchors_[m]) continue;
            // With an anchor of 5, a pair found at 12 puts the start of the needle at 7.
            const std::size_t q = pair - markers.anchors_[m];
            if (needle.size() <= text.size() - q && sameBytes(text.data() + q, needle.data(), needle.size())) {
                at[m] = q;
                // Clearing the bit keeps the first occurrence, since later pairs no longer try
                // this needle; once no bits are left, the scan stops.
                missing &= ~(1u << m);
            }
        }
        return missing == 0;
    };
    // The stages share i, so each resumes where the wider one stopped and no pair is skipped or
    // seen twice.
    std::size_t i = 0;
#if defined(__x86_64__)
    if (kHasAvx2 && pairs32(text, i, atPair)) return;
#endif
#if defined(__SSE2__)
    if (pairs16(text, i, atPair)) return;
#endif
    pairsScalar(text, i, atPair);
}

std::size_t find(std::string_view text, std::string_view needle) {
    const std::size_t k = needle.size();
    // An empty needle is found at 0, even in an empty text.
    if (k == 0 || text.size() < k) return k == 0 ? 0 : std::string_view::npos;
    std::size_t i = 0;
#if defined(__x86_64__)
    if (kHasAvx2) {
        if (auto at = findBlocks32(text, needle, i); at != std::string_view::npos) return at;
    }
#endif
#if defined(__SSE2__)
    if (auto at = findBlocks16(text, needle, i); at != std::string_view::npos) return at;
#endif
    // Covers the starts too near the end for a block. With 100 bytes and a needle of 7, the
    // 32-wide search tests starts 0 to 63, the 16-wide one 64 to 79, and this one begins at 80.
    const auto rest = text.substr(i).find(needle);
    return rest == std::string_view::npos ? rest : i + rest;
}

// --- Case --------------------------------------------------------------------------

namespace {

bool allAscii(std::string_view s) {
    for (char c : s)
        if (!isAscii(static_cast<unsigned char>(c))) return false;
    return true;
}

struct CaseMapCloser {
    void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

UCaseMap* rootCaseMap() {
    thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* m = ucasemap_open("", 0, &status);
        // A failed open leaves a null map for the rest of the thread's life, and mapCase then
        // returns its input with the case unchanged.
        if (U_FAILURE(status)) m = nullptr;
        return std::unique_ptr<UCaseMap, CaseMapCloser>(m);
    }();
    return map.get();
}

template <typename Fn>
std::string mapCase(std::string_view input, Fn fn) {
    // Declared outside the branch because input becomes a view of it and is read until the
    // function returns.
    std::string repaired;
    if (!isValidUtf8(input)) {
        repaired = repairUtf8(input);
        input = repaired;
    }
    UCaseMap* map = rootCaseMap();
    // Half the 32-bit range leaves room for the 16 spare bytes without overflowing the sizes
    // passed to ICU.
    if (!map || input.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 2)) {
        return std::string(input);
    }
    std::string out(input.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t len = fn(map, out.data(), static_cast<int32_t>(out.size()), input.data(),
                         static_cast<int32_t>(input.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // Changing case can lengthen text. Twenty U+0149 take 40 bytes and get a buffer of 56,
            // but their upper case needs 60; ICU reports that length, and the second attempt has
            // 61 with room for the terminator.
            out.assign(static_cast<std::size_t>(len) + 1, '\0');
            continue;
        }
        if (U_FAILURE(status)) return std::string(input);
        out.resize(static_cast<std::size_t>(len));
        return out;
    }
    return std::string(input);
}

}  // namespace

std::string asciiLower(std::string_view s) {
    std::string out(s);
    // Bytes of multi-byte characters lie outside A to Z, so UTF-8 passes through intact.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string toLower(std::string_view s) {
    // Pure ASCII never reaches ICU, so it maps even when the case map could not be opened.
    if (allAscii(s)) return asciiLower(s);
    return mapCase(s, ucasemap_utf8ToLower);
}

std::string toUpper(std::string_view s) {
    if (allAscii(s)) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return out;
    }
    return mapCase(s, ucasemap_utf8ToUpper);
}

// --- Repair and byte cuts -------------------------------------------------------------

bool isValidUtf8(std::string_view s) {
    // Whole transcript files pass through here; the vectorised check settles
    // nearly all of them.
    if (simdjson::validate_utf8(s.data(), s.size())) return true;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (isAscii(static_cast<unsigned char>(s[pos]))) { ++pos; continue; }
        DecodedScalar d = decodeScalar(s, pos);
        // U+FFFD may really be in the text, so the bytes decide. Length 3 is not enough: F1 80 80
        // followed by the letter A is also reported as U+FFFD with length 3.
        if (d.scalar == 0xFFFD && !(d.length == 3 && s.compare(pos, 3, "\xEF\xBF\xBD") == 0)) return false;
        pos += d.length;
    }
    return true;
}

std::string repairUtf8(std::string_view s) {
    std::string out;
    // Only a first estimate: a single bad byte grows to the three bytes of U+FFFD.
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        auto c = static_cast<unsigned char>(s[pos]);
        if (isAscii(c)) { out.push_back(static_cast<char>(c)); ++pos; continue; }
        DecodedScalar d = decodeScalar(s, pos);
        if (d.scalar == 0xFFFD && !(d.length == 3 && s.compare(pos, 3, "\xEF\xBF\xBD") == 0)) {
            // One replacement for each broken sequence, not for each byte: 41 E2 82 42 becomes A,
            // U+FFFD, B.
            out.append("\xEF\xBF\xBD");
        } else {
            out.append(s.substr(pos, d.length));
        }
        pos += d.length;
    }
    return out;
}

std::string_view utf8Prefix(std::string_view s, std::size_t maxBytes) {
    if (maxBytes >= s.size()) return s;
    std::size_t cut = maxBytes;
    // s[cut] is the first byte left out; if it continues a scalar, the cut moves back to where
    // that scalar starts. For "a" and the euro sign with maxBytes = 3, the cut goes from 3 to 1
    // and leaves "a". This protects scalars only, so a combining mark can still be parted from its
    // letter.
    for (int back = 0; back < 3 && cut > 0 && isContinuation(static_cast<unsigned char>(s[cut])); ++back) --cut;
    if (isContinuation(static_cast<unsigned char>(s[cut]))) cut = maxBytes;  // not UTF-8 here anyway
    return s.substr(0, cut);
}

std::string_view utf8Suffix(std::string_view s, std::size_t maxBytes) {
    if (maxBytes >= s.size()) return s;
    std::size_t start = s.size() - maxBytes;
    // Moves forward, so the result never exceeds maxBytes. The same text with maxBytes = 2 starts
    // inside the euro sign and ends up empty.
    for (int fwd = 0; fwd < 3 && start < s.size() && isContinuation(static_cast<unsigned char>(s[start])); ++fwd) ++start;
    return s.substr(start);
}

std::string_view trimAscii(std::string_view s, std::string_view chars) {
    // The set is matched byte by byte, so it should hold ASCII only; bytes of a longer character
    // could match inside other characters.
    std::size_t b = s.find_first_not_of(chars);
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(chars);
    return s.substr(b, e - b + 1);
}

std::string_view trimWhitespace(std::string_view s) {
    // Uses the Unicode test, so spaces such as U+00A0 are covered too.
    return trimScalars(s, isWhitespace);
}

std::optional<std::int64_t> digitsAfter(std::string_view s, std::string_view marker) {
    // Only the first occurrence of the marker counts: if no digit follows it directly, the result
    // is empty even when a later one has digits.
    const std::size_t at = find(s, marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t start = at + marker.size();
    std::size_t i = start;
    std::int64_t value = 0;
    // Clamps where it would overflow: twenty nines give the largest 64-bit value. A sign or space
    // is not skipped.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = saturatingAppendDigit(value, s[i] - '0');
    // Tells a missing number from a zero that is really there.
    if (i == start) return std::nullopt;
    return value;
}

}  // namespace orvane::text
