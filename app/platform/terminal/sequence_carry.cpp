#include "app/platform/terminal/sequence_carry.hpp"

#include <cstring>

namespace orvane::terminal {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr std::size_t npos = std::string_view::npos;

// OSC, DCS, APC, PM and SOS open a string that runs to BEL or ESC \.
bool opensString(char c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

std::size_t lastEsc(std::string_view s, std::size_t before) {
    if (before == 0) return npos;
    const void* p = ::memrchr(s.data(), kEsc, before);
    return p == nullptr ? npos : static_cast<std::size_t>(static_cast<const char*>(p) - s.data());
}

bool hasBel(std::string_view s, std::size_t from, std::size_t to) {
    return from < to && std::memchr(s.data() + from, kBel, to - from) != nullptr;
}

// A control sequence ends with a byte from @ to ~ after its parameters and
// intermediates.
bool controlSequenceEnds(std::string_view s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x40 && c <= 0x7e) return true;
    }
    return false;
}

// Where the unfinished sequence at the end of `s` starts, if any. Only the
// tail after the last ESC needs looking at: inside a string an ESC can only
// be its terminator, so the last ESC either opens the string or ends it.
std::size_t unfinishedFrom(std::string_view s) {
    std::size_t esc = lastEsc(s, s.size());
    if (esc == npos) return npos;
    if (esc + 1 == s.size()) {
        // A trailing ESC: the first half of a terminator when a string is
        // open before it, else the start of some sequence; hold it either way.
        std::size_t open = lastEsc(s, esc);
        if (open != npos && open + 1 < esc && opensString(s[open + 1]) && !hasBel(s, open + 2, esc)) return open;
        return esc;
    }
    if (opensString(s[esc + 1]) && !hasBel(s, esc + 2, s.size())) return esc;
    if (s[esc + 1] == '[' && s.size() - esc <= SequenceCarry::kControlLimit && !controlSequenceEnds(s, esc + 2)) {
        return esc;
    }
    return npos;
}

}  // namespace

std::string_view SequenceCarry::skipDropped(std::string_view chunk) {
    std::size_t i = 0;
    if (droppingSawEsc_) {
        droppingSawEsc_ = false;
        if (!chunk.empty() && chunk[0] == '\\') {
            dropping_ = false;
            return chunk.substr(1);
        }
        dropping_ = false;
        return chunk;  // the ESC began something else; it is lost with the string
    }
    for (; i < chunk.size(); ++i) {
        if (chunk[i] == kBel) {
            dropping_ = false;
            return chunk.substr(i + 1);
        }
        if (chunk[i] == kEsc) {
            if (i + 1 == chunk.size()) {
                droppingSawEsc_ = true;
                return {};
            }
            dropping_ = false;
            return chunk[i + 1] == '\\' ? chunk.substr(i + 2) : chunk.substr(i);
        }
    }
    return {};
}

std::string_view SequenceCarry::take(std::string_view chunk) {
    if (dropping_) {
        chunk = skipDropped(chunk);
        if (dropping_) return {};
    }
    std::string_view data = chunk;
    if (!held_.empty()) {
        ready_.swap(held_);
        held_.clear();
        ready_.append(chunk);
        data = ready_;
    }
    std::size_t cut = unfinishedFrom(data);
    if (cut == npos) return data;
    std::string_view rest = data.substr(cut);
    if (rest.size() > kLimit) {
        dropping_ = true;
        droppingSawEsc_ = rest.back() == kEsc;
    } else {
        held_.assign(rest);
    }
    return data.substr(0, cut);
}

}  // namespace orvane::terminal
