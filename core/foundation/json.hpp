// Strict JSON reading over simdjson and lenient writing over nlohmann-json.
//
// Reading: a value counts only with the type asked for. A number must be a
// JSON number (a numeric string never counts); an integer is any JSON number
// with a whole value (5 and 5.0 both count, beyond 64 bits it saturates).
// When an object repeats a key, the last occurrence wins.
//
// Include from .cpp files only; public headers use json_fwd.hpp.
#pragma once

#include <simdjson.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/json_fwd.hpp"

namespace orvane::json {

// Reused across many lines: the document of the last parse stays valid until
// the next one.
class Parser {
public:
    // Any JSON text; nothing when it does not parse.
    [[nodiscard]] std::optional<Element> parse(std::string_view text);
    // A transcript line: counts only when it begins with "{" and is an object.
    [[nodiscard]] std::optional<Object> parseObjectLine(std::string_view line);

private:
    simdjson::dom::parser parser_;
};

[[nodiscard]] std::optional<Element> member(const Object& o, std::string_view key);

[[nodiscard]] std::optional<std::string_view> asString(const Element& e);
[[nodiscard]] std::optional<Object> asObject(const Element& e);
[[nodiscard]] std::optional<Array> asArray(const Element& e);
[[nodiscard]] std::optional<bool> asBool(const Element& e);
[[nodiscard]] std::optional<double> asNumber(const Element& e);
[[nodiscard]] std::optional<std::int64_t> asInteger(const Element& e);
[[nodiscard]] bool isNull(const Element& e);

[[nodiscard]] std::optional<std::string_view> string(const Object& o, std::string_view key);
[[nodiscard]] std::optional<Object> object(const Object& o, std::string_view key);
[[nodiscard]] std::optional<Array> array(const Object& o, std::string_view key);
// The elements of an array member that are objects, in order; others skipped.
[[nodiscard]] std::vector<Object> arrayOfObjects(const Object& o, std::string_view key);
[[nodiscard]] std::vector<Object> objectsOf(const Array& a);
// All elements as objects; nothing when any element is not an object.
[[nodiscard]] std::optional<std::vector<Object>> onlyObjects(const Array& a);
[[nodiscard]] std::optional<std::vector<Object>> onlyObjects(const Object& o, std::string_view key);
// True only for the JSON literal true.
[[nodiscard]] bool isTrue(const Object& o, std::string_view key);
[[nodiscard]] std::optional<bool> boolean(const Object& o, std::string_view key);
[[nodiscard]] std::optional<double> number(const Object& o, std::string_view key);
[[nodiscard]] std::optional<std::int64_t> integer(const Object& o, std::string_view key);

// Follows a path of object keys.
[[nodiscard]] std::optional<Object> path(const Object& o, std::initializer_list<std::string_view> keys);

// An optional member: absent or null leaves `out` unset and succeeds; a value
// that `read` rejects fails, so that a mistyped member fails its record.
template <class T, class Read>
[[nodiscard]] bool readOptional(const Object& o, std::string_view key, std::optional<T>& out, Read read) {
    auto value = member(o, key);
    if (!value || isNull(*value)) return true;
    auto got = read(*value);
    if (!got) return false;
    out = T(*got);
    return true;
}

// Dumps with invalid UTF-8 replaced by U+FFFD instead of throwing.
[[nodiscard]] std::string dump(const nlohmann::json& j, int indent = -1);

}  // namespace orvane::json
