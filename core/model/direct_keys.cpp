#include "core/model/direct_keys.hpp"

#include <algorithm>

namespace orvane::direct_keys {

namespace {

// Keysyms of text: Latin-1 and the legacy sets below the function keys
// (0xfe00 on: dead keys, Compose, keypad, cursor and function keys), and
// those that name a Unicode scalar.
bool isTextKeysym(std::uint32_t keysym) {
    return (keysym >= 0x20 && keysym < 0xfe00) || (keysym >= 0x01000080 && keysym <= 0x0110ffff);
}

// Qt's copies of events ours never reads (other windows, before we watched)
// stay in qtFirst_ until a newer read of ours passes them; kept short.
constexpr std::size_t kMaxQtFirst = 512;

}  // namespace

bool isPlainText(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) return false;
        // C1 controls, U+0080 to U+009F.
        if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0) return false;
    }
    return true;
}

bool mayTypeDirectly(const KeyFacts& facts) {
    return facts.press && (facts.state & kShortcutModifiers) == 0 && isTextKeysym(facts.keysym) &&
           isPlainText(facts.text) && !facts.composing && facts.terminalFocused && !facts.qtBehind;
}

bool Ledger::qtHadIt(const Sighting& key) {
    forgetOlderThan(key.time - kForgetAfterMs);
    const auto it = std::find(qtFirst_.begin(), qtFirst_.end(), key);
    if (it != qtFirst_.end()) {
        // Only this one: the two streams can differ in releases (a release
        // of a key not held, auto-repeat), so what came before it here may
        // still be on its way to ours.
        qtFirst_.erase(it);
        return true;
    }
    // Ours reads in the server's order: what Qt saw before this key and ours
    // has not read, ours never will.
    while (!qtFirst_.empty() && timeBefore(qtFirst_.front().time, key.time)) qtFirst_.pop_front();
    return anyForgotten_ && !timeBefore(qtSawUpTo_, key.time);
}

bool Ledger::qtSaw(const Sighting& key) {
    const auto it = std::find_if(ours_.begin(), ours_.end(), [&](const Entry& e) { return e.key == key; });
    if (it != ours_.end()) {
        const bool drop = it->typed;
        ours_.erase(it);
        return drop;
    }
    // Qt sees the server's order too: what ours read before this event and
    // Qt has not seen, Qt never will.
    while (!ours_.empty() && timeBefore(ours_.front().key.time, key.time)) ours_.pop_front();
    if (qtFirst_.size() == kMaxQtFirst) {
        qtSawUpTo_ = qtFirst_.front().time;
        anyForgotten_ = true;
        qtFirst_.pop_front();
    }
    qtFirst_.push_back(key);
    return false;
}

bool Ledger::oursRead(const Sighting& key) const {
    return std::any_of(ours_.begin(), ours_.end(), [&](const Entry& e) { return e.key == key; });
}

bool Ledger::qtBehind() const {
    return std::any_of(ours_.begin(), ours_.end(), [](const Entry& e) { return !e.typed; });
}

void Ledger::forgetOlderThan(std::uint32_t time) {
    while (!ours_.empty() && timeBefore(ours_.front().key.time, time)) ours_.pop_front();
}

}  // namespace orvane::direct_keys
