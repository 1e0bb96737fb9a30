/*
 * Wraps simdjson for typed reading and nlohmann-json for writing. Parser produces an element,
 * member finds a key in an object, and the as functions convert only a matching type. The getters
 * by key chain the last two, so an absent key and a wrong type both give nothing. Elements,
 * objects and string views refer to the parser's document and must not be used after its next
 * parse.
 */
#include "core/foundation/json.hpp"

#include <cmath>
#include <limits>

namespace orvane::json {

std::optional<Element> Parser::parse(std::string_view text) {
    Element e;
    // The last argument lets simdjson copy the text into a padded buffer of its own, so callers
    // need not provide the padding it reads past the end.
    if (parser_.parse(text.data(), text.size(), true).get(e) != simdjson::SUCCESS) return std::nullopt;
    return e;
}

std::optional<Object> Parser::parseObjectLine(std::string_view line) {
    // Refuses other lines before the cost of a parse; leading blanks are refused too.
    if (line.empty() || line.front() != '{') return std::nullopt;
    auto e = parse(line);
    if (!e) return std::nullopt;
    return asObject(*e);
}

std::optional<Element> member(const Object& o, std::string_view key) {
    std::optional<Element> found;
    for (auto field : o) {
        // The loop runs on after a match so that the last duplicate wins: {"a":1,"a":2} gives 2.
        // Each lookup therefore scans the whole object.
        if (field.key == key) found = field.value;
    }
    return found;
}

std::optional<std::string_view> asString(const Element& e) {
    std::string_view s;
    if (e.get_string().get(s) != simdjson::SUCCESS) return std::nullopt;
    return s;
}

std::optional<Object> asObject(const Element& e) {
    Object o;
    if (e.get_object().get(o) != simdjson::SUCCESS) return std::nullopt;
    return o;
}

std::optional<Array> asArray(const Element& e) {
    Array a;
    if (e.get_array().get(a) != simdjson::SUCCESS) return std::nullopt;
    return a;
}

std::optional<bool> asBool(const Element& e) {
    bool b;
    if (e.get_bool().get(b) != simdjson::SUCCESS) return std::nullopt;
    return b;
}

std::optional<double> asNumber(const Element& e) {
    if (!e.is_number()) return std::nullopt;
    double d;
    if (e.get_double().get(d) != simdjson::SUCCESS) return std::nullopt;
    return d;
}

std::optional<std::int64_t> asInteger(const Element& e) {
    if (e.is_int64()) return int64_t(e.get_int64().value_unsafe());
    // simdjson uses the unsigned type only for integers above the signed maximum, so saturating
    // loses no value that would fit.
    if (e.is_uint64()) return std::numeric_limits<std::int64_t>::max();
    if (e.is_double()) {
        double d = e.get_double().value_unsafe();
        if (!std::isfinite(d) || d != std::floor(d)) return std::nullopt;
        // The bound is 2^63, the first double beyond the range. Casting such a value would be
        // undefined, so it is clamped first: 1e30 gives the maximum, while 5.5 was already refused
        // as not whole.
        if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

bool isNull(const Element& e) { return e.is_null(); }

std::optional<std::string_view> string(const Object& o, std::string_view key) {
    auto e = member(o, key);
    return e ? asString(*e) : std::nullopt;
}

std::optional<Object> object(const Object& o, std::string_view key) {
    auto e = member(o, key);
    return e ? asObject(*e) : std::nullopt;
}

std::optional<Array> array(const Object& o, std::string_view key) {
    auto e = member(o, key);
    return e ? asArray(*e) : std::nullopt;
}

std::vector<Object> objectsOf(const Array& a) {
    std::vector<Object> out;
    for (auto e : a) {
        if (auto o = asObject(e)) out.push_back(*o);
    }
    return out;
}

std::optional<std::vector<Object>> onlyObjects(const Array& a) {
    std::vector<Object> out;
    for (auto e : a) {
        auto o = asObject(e);
        if (!o) return std::nullopt;
        out.push_back(*o);
    }
    return out;
}

// A missing array gives nothing but an empty one gives an empty vector, a difference that
// arrayOfObjects does not keep.
std::optional<std::vector<Object>> onlyObjects(const Object& o, std::string_view key) {
    auto a = array(o, key);
    return a ? onlyObjects(*a) : std::nullopt;
}

std::vector<Object> arrayOfObjects(const Object& o, std::string_view key) {
    auto a = array(o, key);
    return a ? objectsOf(*a) : std::vector<Object>{};
}

bool isTrue(const Object& o, std::string_view key) {
    auto b = boolean(o, key);
    // Absent, null and the string "true" all count as false.
    return b && *b;
}

std::optional<bool> boolean(const Object& o, std::string_view key) {
    auto e = member(o, key);
    return e ? asBool(*e) : std::nullopt;
}

std::optional<double> number(const Object& o, std::string_view key) {
    auto e = member(o, key);
    return e ? asNumber(*e) : std::nullopt;
}

std::optional<std::int64_t> integer(const Object& o, std::string_view key) {
    auto e = member(o, key);
    return e ? asInteger(*e) : std::nullopt;
}

std::optional<Object> path(const Object& o, std::initializer_list<std::string_view> keys) {
    std::optional<Object> cur = o;
    for (auto k : keys) {
        cur = object(*cur, k);
        // Returns before the next round would dereference an empty optional. With no keys at all,
        // the result is the object itself.
        if (!cur) return std::nullopt;
    }
    return cur;
}

std::string dump(const nlohmann::json& j, int indent) {
    // The false leaves non-ASCII characters unescaped, and a negative indent writes everything on
    // one line.
    return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvane::json
