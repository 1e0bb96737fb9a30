/*
 * Edits a settings text by way of a JSON tree and hands back new text only after checking that the
 * other settings came through. The readers and setters work on a parsed tree, and a caller can use
 * the setters inside the change it passes to `edit`. That function checks the raw text, parses it,
 * applies the change to a copy, writes the copy out, parses it again and compares the trees. A
 * step that fails gives a problem and no text.
 */
#include "core/agents/claude_settings.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "core/foundation/json.hpp"

namespace orvane::ClaudeSettings {
namespace {

// Looks only at what the tree would lose: an integer literal too long for 64
// bits, which nlohmann keeps as a double, and the parser's reason for a text
// that is no JSON.
struct NumberCheck : nlohmann::json::json_sax_t {
    std::optional<std::string> inexact;
    std::optional<std::string> failure;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    // 18446744073709551616, one past the largest unsigned 64-bit value, arrives here with no point
    // or exponent in its literal and is noted; 1.5 and 1e3 have one and pass. Only the first such
    // literal is kept, and parsing goes on so that a later syntax error is still found.
    bool number_float(number_float_t, const string_t& literal) override {
        if (!inexact && literal.find_first_of(".eE") == std::string::npos) inexact = literal;
        return true;
    }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        std::string what = error.what();
        // "[json.exception.parse_error.101] parse error at line 1, …"
        if (const auto close = what.find("] "); what.starts_with("[json.") && close != std::string::npos)
            what.erase(0, close + 2);
        failure = std::move(what);
        return false;
    }
};

// Removes the value at `path` and then every object the removal left empty.
void eraseAt(nlohmann::json& object, std::span<const std::string> path) {
    if (path.empty() || !object.is_object()) return;
    if (path.size() == 1) {
        object.erase(path.front());
        return;
    }
    const auto it = object.find(path.front());
    if (it == object.end()) return;
    // The inner level is cleared first, so emptiness spreads outward: taking
    // /permissions/defaultMode from {"permissions":{"defaultMode":"plan"}} leaves {}. An object on
    // the path that was already empty goes too, so {"permissions":{}} compares equal to no
    // permissions at all.
    eraseAt(*it, path.subspan(1));
    if (it->is_object() && it->empty()) object.erase(it);
}

// The object without the edited settings ("/a/b" pointers, no escapes).
nlohmann::json without(nlohmann::json object, const std::vector<std::string>& pointers) {
    for (std::string_view pointer : pointers) {
        std::vector<std::string> path;
        while (pointer.starts_with('/')) {
            pointer.remove_prefix(1);
            // With no further slash, find gives npos and min cuts it to the remaining length, so
            // the last key uses up the pointer and ends the loop.
            const std::size_t next = std::min(pointer.find('/'), pointer.size());
            path.emplace_back(pointer.substr(0, next));
            pointer.remove_prefix(next);
        }
        eraseAt(object, path);
    }
    return object;
}

}  // namespace

std::optional<nlohmann::json> parseObject(std::string_view text) {
    // nlohmann's objects are ordered maps, so keys come out sorted and a
    // repeated key keeps its last value.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    // A text that fails to parse comes back as a discarded value, which is no object either, so
    // one test covers both cases.
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<std::string> stringValue(const nlohmann::json& settings, std::string_view key) {
    if (!settings.is_object()) return std::nullopt;
    const auto found = settings.find(key);
    if (found == settings.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> model(const nlohmann::json& settings) { return stringValue(settings, "model"); }

std::optional<std::string> effort(const nlohmann::json& settings) {
    if (auto level = stringValue(settings, "effortLevel")) return level;
    return stringValue(settings, "effort");
}

std::optional<std::string> permissionMode(const nlohmann::json& settings) {
    if (!settings.is_object()) return std::nullopt;
    const auto permissions = settings.find("permissions");
    if (permissions == settings.end()) return std::nullopt;
    return stringValue(*permissions, "defaultMode");
}

void setString(nlohmann::json& settings, std::string_view key, const std::optional<std::string>& value) {
    if (!settings.is_object()) settings = nlohmann::json::object();
    if (value) {
        settings[std::string(key)] = *value;
    } else {
        settings.erase(std::string(key));
    }
}

void setEffort(nlohmann::json& settings, const std::optional<std::string>& value) {
    if (!settings.is_object()) settings = nlohmann::json::object();
    // Dropped even when the value is none; otherwise `effort` would fall back to the old key and
    // still report a level.
    settings.erase("effort");
    setString(settings, "effortLevel", value);
}

void setPermissionMode(nlohmann::json& settings, const std::optional<std::string>& value) {
    if (!settings.is_object()) settings = nlohmann::json::object();
    nlohmann::json permissions = nlohmann::json::object();
    // A "permissions" of another type is replaced, not merged. Through `edit` with the pointer
    // /permissions/defaultMode that is refused: the old value stays in the stripped original but
    // is missing from the stripped result.
    if (const auto found = settings.find("permissions"); found != settings.end() && found->is_object())
        permissions = *found;
    setString(permissions, "defaultMode", value);
    if (permissions.empty()) {
        settings.erase("permissions");
    } else {
        settings["permissions"] = std::move(permissions);
    }
}

std::string serialise(const nlohmann::json& settings) { return json::dump(settings, 2); }

}  // namespace orvane::ClaudeSettings

namespace orvane::ClaudeSettings {

Edit edit(const std::optional<std::string_view>& text, const std::function<void(nlohmann::json&)>& change,
          const std::vector<std::string>& changed) {
    nlohmann::json before = nlohmann::json::object();
    if (text) {
        NumberCheck check;
        (void)nlohmann::json::sax_parse(*text, &check);
        if (check.failure) return {std::nullopt, Edit::Problem::notParsed, *check.failure};
        if (check.inexact) return {std::nullopt, Edit::Problem::inexactNumber, *check.inexact};
        // A top-level array passes the check above as valid JSON and is turned away here.
        auto parsed = parseObject(*text);
        if (!parsed) return {std::nullopt, Edit::Problem::notParsed, "not a JSON object"};
        before = std::move(*parsed);
    }
    nlohmann::json after = before;
    change(after);
    std::string written = serialise(after);
    const auto reread = parseObject(written);
    // The first two tests show that the written text reads back as the changed tree. The last
    // strips the edited settings from both sides, so a change that altered an unlisted key is
    // refused.
    if (!reread || *reread != after || without(before, changed) != without(*reread, changed)) {
        return {std::nullopt, Edit::Problem::changesOthers, {}};
    }
    return {std::move(written), std::nullopt, {}};
}

}  // namespace orvane::ClaudeSettings
