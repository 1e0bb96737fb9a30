/*
 * Resolves a key to text in steps: the embedded JSON of a language is parsed into a table on first
 * request, the lookup tries that table, then English, then returns the key. Counted texts extend
 * the key with a suffix, take the same path and are then formatted. Overloads without a language
 * read the shared current one at the moment of the call, so texts already returned do not change
 * when it is set anew.
 */
#include "core/l10n/l10n.hpp"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/embedded_tables.hpp"
#include "core/l10n/format_text.hpp"

namespace orvane {
namespace {

// Relaxed order is enough because no other data is published through this value; the tables have
// their own synchronization.
std::atomic<AppLanguage> currentLanguage{AppLanguage::en};

std::optional<std::string_view> embeddedJson(AppLanguage language) {
    for (const auto& embedded : detail::embeddedL10nTables()) {
        if (embedded.code == rawValue(language)) return embedded.json;
    }
    return std::nullopt;
}

// Members that are not text are left out; the table tests keep them out of
// the data.
L10n::Table parseTable(AppLanguage language) {
    // Missing or unparsable JSON, or a root that is not an object, leaves the table empty, and
    // lookups then fall through to English or the key.
    L10n::Table table;
    const auto text = embeddedJson(language);
    if (!text) return table;
    json::Parser parser;
    const auto root = parser.parse(*text);
    const auto object = root ? json::asObject(*root) : std::nullopt;
    if (!object) return table;
    for (auto field : *object) {
        if (const auto value = json::asString(field.value)) {
            // Key and text are copied into owned strings, so the table does not depend on the
            // parser, which ends with this function.
            table.insert_or_assign(std::string(field.key), std::string(*value));
        }
    }
    return table;
}

struct TableSlot {
    std::once_flag once;
    L10n::Table table;
};

}  // namespace

AppLanguage L10n::language() { return currentLanguage.load(std::memory_order_relaxed); }

void L10n::setLanguage(AppLanguage language) { currentLanguage.store(language, std::memory_order_relaxed); }

// The enum value is the slot index, so the enumerators must stay contiguous from zero and as many
// as allAppLanguages holds. Threads racing on the first call wait until one has filled the slot;
// after that the table is not modified, which lets the returned reference be read without a lock.
const L10n::Table& L10n::table(AppLanguage language) {
    static std::array<TableSlot, allAppLanguages.size()> slots;
    auto& slot = slots[static_cast<std::size_t>(language)];
    std::call_once(slot.once, [&] { slot.table = parseTable(language); });
    return slot.table;
}

std::string L10n::t(std::string_view key) { return t(language(), key); }

std::string L10n::t(AppLanguage language, std::string_view key) {
    return detail::lookupText(table(language), table(AppLanguage::en), key);
}

std::string detail::lookupText(const L10n::Table& own, const L10n::Table& english, std::string_view key) {
    if (const auto found = own.find(key); found != own.end()) return found->second;
    if (const auto found = english.find(key); found != english.end()) return found->second;
    return std::string(key);
}

std::string L10n::plural(std::string_view key, std::int64_t count) { return plural(language(), key, count); }

std::string L10n::plural(AppLanguage language, std::string_view key, std::int64_t count) {
    std::string fullKey(key);
    // Only exactly 1 takes ".one"; 0, 2 and -1 all take ".other". When no table has the suffixed
    // key, the result is that key, suffix included.
    fullKey += count == 1 ? ".one" : ".other";
    return formatText(t(language, fullKey), {count});
}

AppLanguage L10n::systemLanguage(std::span<const std::string> preferredLanguages) {
    // The seven codes differ in their first two letters.
    for (const auto& identifier : preferredLanguages) {
        // An identifier such as "C" is too short to compare and is passed over.
        if (identifier.size() < 2) continue;
        // "de-CH" becomes "de" and matches German; any "zh" identifier, "zh_TW" included, gives
        // zhHans. The outer loop runs over the user's list, so their order decides, not the
        // picker's.
        const std::string start = text::asciiLower(std::string_view(identifier).substr(0, 2));
        for (AppLanguage l : allAppLanguages) {
            if (start == rawValue(l).substr(0, 2)) return l;
        }
    }
    return AppLanguage::en;
}

AppLanguage L10n::resolve(std::string_view preference, std::span<const std::string> preferredLanguages) {
    if (preference != systemPreference) {
        // The code must match exactly: "fr" wins whatever the system list says, while "FR" is
        // unknown and falls through to that list.
        if (const auto language = fromRawValue<AppLanguage>(preference)) return *language;
    }
    return systemLanguage(preferredLanguages);
}

}  // namespace orvane
