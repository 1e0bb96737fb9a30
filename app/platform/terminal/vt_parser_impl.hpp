// The parser's code (see BasicVtParser), included only by the files that
// instantiate it: vt_parser.cpp for VtHandler and the screen for itself.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "app/platform/terminal/sgr.hpp"
#include "app/platform/terminal/vt_parser.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::terminal {
namespace vt_detail {

inline constexpr unsigned char kCan = 0x18;
inline constexpr unsigned char kSub = 0x1a;
inline constexpr unsigned char kEsc = 0x1b;
inline constexpr unsigned char kBel = 0x07;
inline constexpr unsigned char kDel = 0x7f;
inline constexpr char32_t kReplacement = 0xFFFD;

inline bool isPrintable(unsigned char b) { return b >= 0x20 && b < 0x7f; }

// Where the run of printable ASCII from `p` ends. Runs are short (a word
// between colour changes), so the end is found without a loop over the
// last bytes: thirty-two at a time with SSE2, else eight at a time (a word
// holds a byte below 0x20 when subtracting 0x20 from each byte borrows,
// and one of 0x7F or above when adding 1 sets its top bit).
inline const char* printableRunEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    // A byte plus one, read signed, is above 0x20 only for 0x20 to 0x7E:
    // 0x7F and all above wrap to the negative or to 0. One compare marks
    // the printable bytes; the stops are the rest, inverted in the mask
    // (a step shorter than inverting the vector).
    const __m128i one = _mm_set1_epi8(1);
    const __m128i limit = _mm_set1_epi8(0x20);
    auto printableIn = [&](const char* at) {
        const __m128i v = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), one);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, limit)));
    };
    // Thirty-two at a time: nearly every run ends within them, so the
    // loop is seldom taken again.
    while (end - p >= 32) {
        const unsigned stops = ~(printableIn(p) | (printableIn(p + 16) << 16));
        if (stops != 0) return p + std::countr_zero(stops);
        p += 32;
    }
    while (end - p >= 16) {
        const unsigned stops = ~printableIn(p) & 0xFFFFu;
        if (stops != 0) return p + std::countr_zero(stops);
        p += 16;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kTops = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if ((((w - kOnes * 0x20) & ~w) | ((w + kOnes) | w)) & kTops) break;
        p += 8;
    }
    while (p < end && isPrintable(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The character at `p` when it is whole and valid UTF-8 of two to four
// bytes: its length, else 0 (a bad or cut character goes the long way).
inline int decodeWhole(const char* p, const char* end, char32_t& out) {
    const auto b = static_cast<unsigned char>(p[0]);
    const std::ptrdiff_t left = end - p;
    auto at = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
    auto cont = [&](std::ptrdiff_t i) { return (at(i) & 0xC0) == 0x80; };
    if (left < 2 || !cont(1)) return 0;
    if (b >= 0xC2 && b <= 0xDF) {
        out = ((b & 0x1Fu) << 6) | (at(1) & 0x3Fu);
        return 2;
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    const unsigned char second = at(1);
    if (b >= 0xE0 && b <= 0xEF && (b != 0xE0 || second >= 0xA0) && (b != 0xED || second <= 0x9F) && left >= 3 && cont(2)) {
        out = ((b & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (at(2) & 0x3Fu);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4 && (b != 0xF0 || second >= 0x90) && (b != 0xF4 || second <= 0x8F) && left >= 4 && cont(2) &&
        cont(3)) {
        out = ((b & 0x07u) << 18) | ((second & 0x3Fu) << 12) | ((at(2) & 0x3Fu) << 6) | (at(3) & 0x3Fu);
        return 4;
    }
    return 0;
}

// Decodes whole, valid characters of two to four bytes from `p` into
// `out` (at most `most`), stopping at anything else: ASCII, a bad byte, a
// character cut by the chunk's end. Where four bytes can be read, each
// form is told by one masked compare of them and checked on its value
// (overlong forms, surrogates, past U+10FFFF), so CJK text, three bytes a
// character, takes a test and a few shifts.
inline const char* decodeRun(const char* p, const char* end, char32_t* out, std::size_t most, std::size_t& n) {
    std::size_t k = 0;
    while (k < most && end - p >= 4) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        if constexpr (std::endian::native == std::endian::little) {
            if ((w & 0xC0C0F0u) == 0x8080E0u) {
                const char32_t v = ((w & 0x0Fu) << 12) | ((w & 0x3F00u) >> 2) | ((w >> 16) & 0x3Fu);
                if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) break;
                out[k++] = v;
                p += 3;
                continue;
            }
            if ((w & 0xC0C0C0F8u) == 0x808080F0u) {
                const char32_t v =
                    ((w & 0x07u) << 18) | ((w & 0x3F00u) << 4) | ((w >> 10) & 0xFC0u) | ((w >> 24) & 0x3Fu);
                if (v < 0x10000 || v > 0x10FFFF) break;
                out[k++] = v;
                p += 4;
                continue;
            }
            if ((w & 0xC0E0u) == 0x80C0u) {
                const char32_t v = ((w & 0x1Fu) << 6) | ((w >> 8) & 0x3Fu);
                if (v < 0x80) break;
                out[k++] = v;
                p += 2;
                continue;
            }
            break;
        } else {
            const int length = decodeWhole(p, end, out[k]);
            if (length == 0) break;
            p += length;
            ++k;
        }
    }
    // The last few bytes of the chunk, one character at a time.
    while (k < most && p < end && static_cast<unsigned char>(*p) >= 0x80) {
        const int length = decodeWhole(p, end, out[k]);
        if (length == 0) break;
        p += length;
        ++k;
    }
    n = k;
    return p;
}

}  // namespace vt_detail

template <class Handler>
void BasicVtParser<Handler>::pushParam(bool sub) {
    VtParams& ps = seq_.params;
    if (ps.count == VtParams::kMax) {
        paramOverflow_ = true;
        return;
    }
    ps.values[ps.count] = -1;
    ps.sub[ps.count] = sub;
    ++ps.count;
}

template <class Handler>
inline void BasicVtParser<Handler>::param(unsigned char b) {
    VtParams& ps = seq_.params;
    if (!paramStarted_) {
        paramStarted_ = true;
        pushParam(false);
    }
    if (b == ';' || b == ':') {
        pushParam(b == ':');
        return;
    }
    if (paramOverflow_) return;
    std::int32_t& v = ps.values[ps.count - 1];
    v = std::min<std::int32_t>((v < 0 ? 0 : v) * 10 + (b - '0'), VtParams::kMaxValue);
}

// Takes the run of digits and separators from `p`; returns where it ends.
// The count and the parameter being read stay in registers and each value
// is stored once, when it ends: a store read back at once, digit after
// digit, would stall.
template <class Handler>
template <bool Fresh>
inline const char* BasicVtParser<Handler>::csiParams(const char* p, const char* end) {
    VtParams& ps = seq_.params;
    // Fresh: the sequence has just begun, and its state is known without
    // reading back what clearSequence() just stored.
    int count = Fresh ? 0 : ps.count;
    bool overflow = Fresh ? false : paramOverflow_;
    bool started = Fresh ? false : paramStarted_;
    // -1 while the parameter has no digit yet; a parameter the last chunk
    // cut off goes on from its value so far.
    std::int32_t v = started && !overflow ? ps.values[count - 1] : -1;
    auto open = [&](bool sub) {
        if (count == VtParams::kMax) {
            overflow = true;
            return;
        }
        ps.sub[count] = sub;
        ++count;
        v = -1;
    };
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        const unsigned digit = c - static_cast<unsigned>('0');
        if (digit < 10) {
            if (!started) {
                started = true;
                open(false);
            }
            if (!overflow) v = std::min<std::int32_t>((v < 0 ? 0 : v) * 10 + static_cast<std::int32_t>(digit), VtParams::kMaxValue);
            ++p;
            continue;
        }
        if (c != ';' && c != ':') break;
        if (!started) {
            started = true;
            open(false);
        }
        if (!overflow) {
            ps.values[count - 1] = v;
            open(c == ':');
        }
        ++p;
    }
    if (started && !overflow) ps.values[count - 1] = v;
    ps.count = count;
    paramStarted_ = started;
    paramOverflow_ = overflow;
    return p;
}

// A control sequence of no more than two parameters of one to three
// digits apart by ';' and its final byte, `p` just past its "ESC [", all
// within the chunk: its parameters are set as csiParams() sets them and
// the return is past its final byte. Null, with nothing read, for any
// other.
template <class Handler>
inline const char* BasicVtParser<Handler>::shortCsi(const char* p, const char* end) {
    unsigned first = 0, second = 0;
    unsigned char next = static_cast<unsigned char>(*p);
    int count = 0;
    if (next - static_cast<unsigned>('0') >= 10) {
        ++p;
    } else {
        if (!sgr_detail::readNumber(p, end, first, next)) return nullptr;
        count = 1;
        if (next == ';') {
            if (!sgr_detail::readNumber(p, end, second, next)) return nullptr;
            count = 2;
        }
    }
    if (next < 0x40 || next >= 0x7f) return nullptr;
    VtParams& ps = seq_.params;
    ps.count = count;
    ps.values[0] = static_cast<std::int32_t>(first);
    ps.values[1] = static_cast<std::int32_t>(second);
    ps.sub[0] = ps.sub[1] = false;
    paramStarted_ = count > 0;
    paramOverflow_ = false;
    return p;
}

template <class Handler>
void BasicVtParser<Handler>::reset() {
    state_ = State::Ground;
    clearSequence();
    string_.clear();
    stringDropped_ = false;
    utf8Need_ = 0;
}

template <class Handler>
void BasicVtParser<Handler>::feed(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (state_ == State::Ground) {
            p = ground(p, end);
            continue;
        }
        if (state_ == State::CsiEntry || state_ == State::CsiParam) {
            // Parameters come in runs of digits and separators: taken here
            // without a trip through the state switch per byte.
            const char* q = csiParams<false>(p, end);
            if (q != p) {
                state_ = State::CsiParam;
                p = q;
                // The final byte usually follows at once.
                if (p < end) {
                    const auto f = static_cast<unsigned char>(*p);
                    if (f >= 0x40 && f < 0x7f) {
                        ++p;
                        state_ = State::Ground;
                        handler_.csiDispatch(seq_, f);
                    }
                }
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(*p);
        // A byte above ASCII ends an escape or control sequence and is
        // then read as text.
        if (b >= 0x80 && state_ <= State::CsiIgnore) {
            state_ = State::Ground;
            continue;
        }
        ++p;
        step(b);
    }
}

template <class Handler>
const char* BasicVtParser<Handler>::ground(const char* p, const char* end) {
    // The rest of a character that is bad or cut in two, byte by byte; a
    // byte below 0x80 ends it as a bad one. Only here may a character be
    // left open, so the loop below need not look.
    auto finishUtf8 = [&] {
        while (utf8Need_ > 0 && p < end) {
            const auto b = static_cast<unsigned char>(*p);
            if (b < 0x80) {
                flushUtf8();
                break;
            }
            ++p;
            utf8Byte(b);
        }
    };
    finishUtf8();
    // The handler from a register: its stores (the text, through a char
    // pointer) could otherwise be the parser's, and it would be read back
    // after each.
    Handler& h = handler_;
    while (p < end) {
        const auto b = static_cast<unsigned char>(*p);
        if (vt_detail::isPrintable(b)) {
            const char* run = p;
            p = vt_detail::printableRunEnd(p, end);
            if constexpr (requires(Handler& x) { x.printAsciiIn(run, 1, end); }) {
                h.printAsciiIn(run, static_cast<std::size_t>(p - run), end);
            } else {
                h.printAscii(run, static_cast<std::size_t>(p - run));
            }
            continue;
        }
        if (b >= 0x80) {
            // Whole, valid characters within the chunk, decoded at once and
            // handed over as a run.
            char32_t run[256];
            std::size_t n = 0;
            const char* const runStart = p;
            p = vt_detail::decodeRun(p, end, run, std::size(run), n);
            if (n > 0) {
                h.printRun(run, n, std::string_view(runStart, static_cast<std::size_t>(p - runStart)));
                continue;
            }
            ++p;
            utf8Byte(b);
            finishUtf8();
            continue;
        }
        ++p;
        if (b == vt_detail::kEsc) {
            if (p < end && *p == '[') {
                ++p;
                // The commonest sequence, a colour change, straight from
                // its bytes where the handler can take it so.
                if constexpr (requires(Handler& x) { x.plainSgr(p, end); }) {
                    if (const char* q = h.plainSgr(p, end)) {
                        p = q;
                        continue;
                    }
                }
                // A whole control sequence of parameters and a final byte,
                // the usual cursor move, is taken here without leaving the
                // text: one of at most two short parameters (a cursor move,
                // an erase) read as a colour change is, any other by
                // csiParams. As clearSequence(); the parameters' state is
                // set by the reader.
                seq_.marker = 0;
                seq_.intermediateCount = 0;
                tooManyIntermediates_ = false;
                if (p == end) {
                    clearSequence();
                    state_ = State::CsiEntry;
                    return p;
                }
                if (const char* q = shortCsi(p, end)) {
                    p = q;
                    h.csiDispatch(seq_, static_cast<unsigned char>(q[-1]));
                    continue;
                }
                const char* q = csiParams<true>(p, end);
                if (q < end) {
                    const auto f = static_cast<unsigned char>(*q);
                    if (f >= 0x40 && f < 0x7f) {
                        p = q + 1;
                        h.csiDispatch(seq_, f);
                        continue;
                    }
                }
                state_ = q != p ? State::CsiParam : State::CsiEntry;
                return q;
            }
            clearSequence();
            state_ = State::Escape;
            return p;
        } else if (b == '\r' && p < end && *p == '\n') {
            // The usual line end, in one call.
            ++p;
            h.newLine();
        } else if (b != vt_detail::kDel) {
            h.execute(b);
        }
    }
    return p;
}

template <class Handler>
void BasicVtParser<Handler>::utf8Byte(unsigned char b) {
    if (utf8Need_ > 0) {
        if (b >= utf8Low_ && b <= utf8High_) {
            utf8Value_ = (utf8Value_ << 6) | (b & 0x3Fu);
            utf8Low_ = 0x80;
            utf8High_ = 0xBF;
            if (--utf8Need_ == 0) handler_.print(utf8Value_);
            return;
        }
        // The character so far is one bad character; this byte starts anew.
        flushUtf8();
    }
    if (b < 0xC2 || b > 0xF4) {
        handler_.print(vt_detail::kReplacement);
    } else if (b < 0xE0) {
        utf8Need_ = 1;
        utf8Value_ = b & 0x1Fu;
        utf8Low_ = 0x80;
        utf8High_ = 0xBF;
    } else if (b < 0xF0) {
        utf8Need_ = 2;
        utf8Value_ = b & 0x0Fu;
        // No overlong forms, no surrogates.
        utf8Low_ = b == 0xE0 ? 0xA0 : 0x80;
        utf8High_ = b == 0xED ? 0x9F : 0xBF;
    } else {
        utf8Need_ = 3;
        utf8Value_ = b & 0x07u;
        utf8Low_ = b == 0xF0 ? 0x90 : 0x80;
        utf8High_ = b == 0xF4 ? 0x8F : 0xBF;
    }
}

template <class Handler>
void BasicVtParser<Handler>::flushUtf8() {
    if (utf8Need_ == 0) return;
    utf8Need_ = 0;
    handler_.print(vt_detail::kReplacement);
}

template <class Handler>
void BasicVtParser<Handler>::clearSequence() {
    seq_.marker = 0;
    seq_.intermediateCount = 0;
    seq_.params.count = 0;
    paramStarted_ = false;
    paramOverflow_ = false;
    tooManyIntermediates_ = false;
}

template <class Handler>
void BasicVtParser<Handler>::collect(unsigned char b) {
    if (seq_.intermediateCount < 2) {
        seq_.intermediates[seq_.intermediateCount++] = static_cast<char>(b);
    } else {
        tooManyIntermediates_ = true;
    }
}

template <class Handler>
void BasicVtParser<Handler>::startString(State state) {
    state_ = state;
    string_.clear();
    stringDropped_ = false;
}

template <class Handler>
void BasicVtParser<Handler>::endString() {
    if (!stringDropped_) {
        if (state_ == State::OscString) {
            handler_.oscDispatch(string_);
        } else if (state_ == State::DcsPassthrough && !tooManyIntermediates_) {
            handler_.dcsDispatch(seq_, dcsFinal_, string_);
        }
    }
    string_.clear();
    // A huge string's buffer is not kept for the rest of the session.
    if (string_.capacity() > kDcsLimit * 4) string_.shrink_to_fit();
}

template <class Handler>
void BasicVtParser<Handler>::stringByte(unsigned char b, std::size_t limit) {
    if (stringDropped_) return;
    if (string_.size() >= limit) {
        stringDropped_ = true;
        string_.clear();
        return;
    }
    string_.push_back(static_cast<char>(b));
}

template <class Handler>
void BasicVtParser<Handler>::step(unsigned char b) {
    if (b == vt_detail::kCan || b == vt_detail::kSub) {
        string_.clear();
        state_ = State::Ground;
        return;
    }
    if (b == vt_detail::kEsc) {
        if (state_ == State::OscString || state_ == State::DcsPassthrough) endString();
        clearSequence();
        state_ = State::Escape;
        return;
    }
    switch (state_) {
        case State::Ground: break;
        case State::Escape:
            if (b < 0x20) {
                handler_.execute(b);
            } else if (b < 0x30) {
                collect(b);
                state_ = State::EscapeIntermediate;
            } else if (b == '[') {
                state_ = State::CsiEntry;
            } else if (b == ']') {
                startString(State::OscString);
            } else if (b == 'P') {
                state_ = State::DcsEntry;
            } else if (b == 'X' || b == '^' || b == '_') {
                state_ = State::IgnoreString;
            } else if (b != vt_detail::kDel) {
                state_ = State::Ground;
                handler_.escDispatch(seq_, b);
            }
            break;
        case State::EscapeIntermediate:
            if (b < 0x20) {
                handler_.execute(b);
            } else if (b < 0x30) {
                collect(b);
            } else if (b != vt_detail::kDel) {
                state_ = State::Ground;
                if (!tooManyIntermediates_) handler_.escDispatch(seq_, b);
            }
            break;
        case State::CsiEntry:
        case State::CsiParam:
            if (b < 0x20) {
                handler_.execute(b);
            } else if (b < 0x30) {
                collect(b);
                state_ = State::CsiIntermediate;
            } else if (b < 0x3c) {
                param(b);
                state_ = State::CsiParam;
            } else if (b < 0x40) {
                if (state_ == State::CsiEntry) {
                    seq_.marker = static_cast<char>(b);
                    state_ = State::CsiParam;
                } else {
                    state_ = State::CsiIgnore;
                }
            } else if (b != vt_detail::kDel) {
                state_ = State::Ground;
                handler_.csiDispatch(seq_, b);
            }
            break;
        case State::CsiIntermediate:
            if (b < 0x20) {
                handler_.execute(b);
            } else if (b < 0x30) {
                collect(b);
            } else if (b < 0x40) {
                state_ = State::CsiIgnore;
            } else if (b != vt_detail::kDel) {
                state_ = State::Ground;
                if (!tooManyIntermediates_) handler_.csiDispatch(seq_, b);
            }
            break;
        case State::CsiIgnore:
            if (b < 0x20) {
                handler_.execute(b);
            } else if (b >= 0x40 && b != vt_detail::kDel) {
                state_ = State::Ground;
            }
            break;
        case State::DcsEntry:
        case State::DcsParam:
            if (b < 0x20 || b == vt_detail::kDel) break;
            if (b < 0x30) {
                collect(b);
                state_ = State::DcsIntermediate;
            } else if (b < 0x3c) {
                param(b);
                state_ = State::DcsParam;
            } else if (b < 0x40) {
                if (state_ == State::DcsEntry) {
                    seq_.marker = static_cast<char>(b);
                    state_ = State::DcsParam;
                } else {
                    state_ = State::DcsIgnore;
                }
            } else if (b < 0x80) {
                dcsFinal_ = b;
                startString(State::DcsPassthrough);
            } else {
                state_ = State::DcsIgnore;
            }
            break;
        case State::DcsIntermediate:
            if (b < 0x20 || b == vt_detail::kDel) break;
            if (b < 0x30) {
                collect(b);
            } else if (b < 0x40 || b >= 0x80) {
                state_ = State::DcsIgnore;
            } else {
                dcsFinal_ = b;
                startString(State::DcsPassthrough);
            }
            break;
        case State::DcsPassthrough:
            if (b != vt_detail::kDel) stringByte(b, kDcsLimit);
            break;
        case State::DcsIgnore:
        case State::IgnoreString: break;
        case State::OscString:
            if (b == vt_detail::kBel) {
                endString();
                state_ = State::Ground;
            } else if (b >= 0x20) {
                stringByte(b, kStringLimit);
            }
            break;
    }
}

}  // namespace orvane::terminal
