#include "core/activity/usage/cost_index.hpp"

#include <charconv>

#include "core/foundation/json.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::CostService {
namespace {

std::optional<std::map<std::string, TokenUsage>> usageMap(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    std::map<std::string, TokenUsage> out;
    for (auto field : *o) {
        auto usage = TokenUsage::fromJson(field.value);
        if (!usage) return std::nullopt;
        out.insert_or_assign(std::string(field.key), *usage);
    }
    return out;
}

nlohmann::json usageMapJson(const std::map<std::string, TokenUsage>& m) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [key, usage] : m) j[key] = toJson(usage);
    return j;
}

}  // namespace

std::string bucketKey(std::int64_t day, std::string_view model) {
    std::string key;
    appendBucketKey(key, day, model);
    return key;
}

void appendBucketKey(std::string& to, std::int64_t day, std::string_view model) {
    char digits[24];
    to.append(digits, std::to_chars(digits, digits + sizeof digits, day).ptr);
    to += '|';
    to += model;
}

void addUsage(std::int64_t input, std::int64_t output, std::int64_t cacheRead, std::int64_t cacheWrite,
              Buckets& buckets, const std::string& key) {
    TokenUsage& u = buckets[key];
    u.input = saturatingAdd(u.input, input);
    u.output = saturatingAdd(u.output, output);
    u.cacheRead = saturatingAdd(u.cacheRead, cacheRead);
    u.cacheWrite = saturatingAdd(u.cacheWrite, cacheWrite);
}

std::optional<BucketKeyParts> splitBucketKey(std::string_view key) {
    const auto parts = splitBucketKeyView(key);
    if (!parts) return std::nullopt;
    return BucketKeyParts{parts->day, std::string(parts->model)};
}

std::optional<BucketKeyView> splitBucketKeyView(std::string_view key) {
    const auto bar = key.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    std::string_view day = key.substr(0, bar);
    const std::string_view model = key.substr(bar + 1);
    if (model.empty()) return std::nullopt;
    // from_chars takes a minus sign but not a plus.
    if (!day.empty() && day.front() == '+') {
        day.remove_prefix(1);
        if (!day.empty() && day.front() == '-') return std::nullopt;
    }
    if (day.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(day.data(), day.data() + day.size(), value);
    if (ec != std::errc() || end != day.data() + day.size()) return std::nullopt;
    return BucketKeyView{value, model};
}

nlohmann::json toJson(const FileUsage& usage) {
    nlohmann::json j = {{"kind", usage.kind}, {"buckets", usageMapJson(usage.buckets)}};
    if (usage.cwd) j["cwd"] = *usage.cwd;
    if (usage.lastMessageID) j["lastMessageID"] = *usage.lastMessageID;
    if (usage.codexTotal) j["codexTotal"] = toJson(*usage.codexTotal);
    if (usage.geminiCredited) j["geminiCredited"] = usageMapJson(*usage.geminiCredited);
    if (usage.lastModel) j["lastModel"] = *usage.lastModel;
    if (usage.title) j["title"] = usage.title->toJson();
    return j;
}

nlohmann::json toJson(const IndexEntry& entry) {
    return {{"mtime", entry.mtime}, {"size", entry.size}, {"stats", toJson(entry.stats)}};
}

std::optional<FileUsage> FileUsage::fromJson(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    FileUsage usage;
    auto kind = json::string(*o, "kind");
    auto buckets = json::member(*o, "buckets");
    if (!kind || !buckets) return std::nullopt;
    usage.kind = std::string(*kind);
    auto bucketMap = usageMap(*buckets);
    if (!bucketMap) return std::nullopt;
    usage.buckets = std::move(*bucketMap);
    if (!json::readOptional(*o, "cwd", usage.cwd, json::asString) ||
        !json::readOptional(*o, "lastMessageID", usage.lastMessageID, json::asString) ||
        !json::readOptional(*o, "codexTotal", usage.codexTotal, TokenUsage::fromJson) ||
        !json::readOptional(*o, "geminiCredited", usage.geminiCredited, usageMap) ||
        !json::readOptional(*o, "lastModel", usage.lastModel, json::asString) ||
        !json::readOptional(*o, "title", usage.title, SessionHistory::TitleScan::fromJson))
        return std::nullopt;
    return usage;
}

std::optional<IndexEntry> IndexEntry::fromJson(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    auto mtime = json::number(*o, "mtime");
    auto size = json::integer(*o, "size");
    auto statsElement = json::member(*o, "stats");
    if (!mtime || !size || *size < 0 || !statsElement) return std::nullopt;
    auto stats = FileUsage::fromJson(*statsElement);
    if (!stats) return std::nullopt;
    return IndexEntry{*mtime, static_cast<std::uint64_t>(*size), std::move(*stats)};
}

namespace {

// JSON text holds only UTF-8. A path that is not is written as a NUL, which
// no path holds, then the path with each byte of an invalid sequence and
// each "%" as %XX, so that it reads back as the same bytes; every other key
// is written as it is.
constexpr char kEscapedKey = '\0';

std::string keyFor(const std::string& path) {
    if (text::isValidUtf8(path)) return path;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(1, kEscapedKey);
    for (std::size_t at = 0; at < path.size();) {
        const auto c = static_cast<unsigned char>(path[at]);
        const text::DecodedScalar d = text::decodeScalar(path, at);
        const bool invalid = d.scalar == 0xFFFD && path.compare(at, 3, "\xEF\xBF\xBD") != 0;
        if (c == '%' || invalid) {
            for (std::size_t i = 0; i < d.length; ++i) {
                const auto b = static_cast<unsigned char>(path[at + i]);
                out += '%';
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
        } else {
            out.append(path, at, d.length);
        }
        at += d.length;
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nothing for an escaped key that is not well formed.
std::optional<std::string> pathFor(std::string_view key) {
    if (key.empty() || key.front() != kEscapedKey) return std::string(key);
    std::string out;
    for (std::size_t at = 1; at < key.size(); ++at) {
        if (key[at] != '%') {
            out += key[at];
            continue;
        }
        if (at + 2 >= key.size()) return std::nullopt;
        const int hi = hexDigit(key[at + 1]), lo = hexDigit(key[at + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        at += 2;
    }
    return out;
}

}  // namespace

std::string encodeIndex(const Index& index) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [path, entry] : index) j[keyFor(path)] = toJson(entry);
    return json::dump(j);
}

std::optional<Index> decodeIndex(std::string_view bytes) {
    json::Parser parser;
    auto root = parser.parse(bytes);
    if (!root) return std::nullopt;
    auto o = json::asObject(*root);
    if (!o) return std::nullopt;
    Index index;
    for (auto field : *o) {
        auto entry = IndexEntry::fromJson(field.value);
        if (!entry) return std::nullopt;
        auto path = pathFor(field.key);
        if (!path) return std::nullopt;
        index.insert_or_assign(std::move(*path), std::move(*entry));
    }
    return index;
}

}  // namespace orvane::CostService
