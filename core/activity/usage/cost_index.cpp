#include "core/activity/usage/cost_index.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/foundation/json.hpp"
#include "core/foundation/json_escape.hpp"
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

// As usageMap, keys in any order, the last of equal keys winning.
std::optional<Buckets> bucketsFrom(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    Buckets out;
    for (auto field : *o) {
        auto usage = TokenUsage::fromJson(field.value);
        if (!usage) return std::nullopt;
        out.assign(field.key, *usage);
    }
    return out;
}

}  // namespace

std::string bucketKey(std::int64_t day, std::string_view model) {
    char digits[24];
    std::string key(digits, std::to_chars(digits, digits + sizeof digits, day).ptr);
    key += '|';
    key += model;
    return key;
}

// `text` is the model, or the whole key when `verbatim`.
struct Buckets::Key {
    std::int64_t day = 0;
    std::string_view text;
    bool verbatim = false;
};

namespace {

int sign(int c) { return (c > 0) - (c < 0); }

int digitCount(std::int64_t v) {
    int n = 1;
    for (; v >= 10; v /= 10) ++n;
    return n;
}

// The order of "<a>|" and "<b>|" as text. Neither is a prefix of the other
// unless they are equal, so the model decides only between equal days.
int compareDayText(std::int64_t a, std::int64_t b) {
    if (a == b) return 0;
    if (a >= 0 && b >= 0 && digitCount(a) == digitCount(b)) return a < b ? -1 : 1;
    char ta[24], tb[24];
    char* ea = std::to_chars(ta, ta + sizeof ta - 1, a).ptr;
    char* eb = std::to_chars(tb, tb + sizeof tb - 1, b).ptr;
    *ea++ = '|';
    *eb++ = '|';
    return sign(std::string_view(ta, static_cast<std::size_t>(ea - ta))
                    .compare(std::string_view(tb, static_cast<std::size_t>(eb - tb))));
}

// The order of the keys' text.
int compareKeys(const Buckets::Key& a, const Buckets::Key& b) {
    if (!a.verbatim && !b.verbatim) {
        const int c = compareDayText(a.day, b.day);
        return c != 0 ? c : sign(a.text.compare(b.text));
    }
    const std::string ta = a.verbatim ? std::string(a.text) : bucketKey(a.day, a.text);
    const std::string tb = b.verbatim ? std::string(b.text) : bucketKey(b.day, b.text);
    return sign(ta.compare(tb));
}

// A key as the scan writes it: the day, then a model that is not empty.
std::optional<Buckets::Key> plainKey(std::string_view key) {
    const auto parts = splitBucketKeyView(key);
    if (!parts) return std::nullopt;
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, parts->day).ptr;
    if (key.substr(0, key.size() - parts->model.size() - 1) !=
        std::string_view(digits, static_cast<std::size_t>(end - digits)))
        return std::nullopt;
    return Buckets::Key{parts->day, parts->model, false};
}

// The key of a day and model. An empty model makes a key that does not
// split, which the recompute skips: it is held as a file would read it
// back, its text in `text`.
Buckets::Key keyFor(std::int64_t day, std::string_view model, std::string& text) {
    if (!model.empty()) return {day, model, false};
    text = bucketKey(day, model);
    return {0, text, true};
}

}  // namespace

Buckets::Buckets(std::initializer_list<Entry> entries) {
    // As a map's list: the first of equal keys is kept.
    for (const Entry& e : entries) {
        if (!contains(e.day, e.model)) add(e.day, e.model, e.usage);
    }
}

Buckets::Key Buckets::keyOf(const Bucket& bucket) const {
    return bucket.verbatim ? Key{0, verbatimKeys_[bucket.model], true} : Key{bucket.day, models_[bucket.model], false};
}

std::pair<std::size_t, bool> Buckets::locate(const Key& key) const {
    if (buckets_.empty()) return {0, false};
    // The scan mostly adds to the last day's buckets.
    const int last = compareKeys(keyOf(buckets_.back()), key);
    if (last < 0) return {buckets_.size(), false};
    if (last == 0) return {buckets_.size() - 1, true};
    const auto at = std::partition_point(buckets_.begin(), buckets_.end() - 1,
                                         [&](const Bucket& b) { return compareKeys(keyOf(b), key) < 0; });
    return {static_cast<std::size_t>(at - buckets_.begin()), compareKeys(keyOf(*at), key) == 0};
}

std::optional<std::uint32_t> Buckets::findModel(std::string_view model) const {
    for (std::size_t i = 0; i < models_.size(); ++i) {
        if (models_[i] == model) return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
}

std::uint32_t Buckets::modelNumber(std::string_view model) {
    if (auto found = findModel(model)) return *found;
    models_.emplace_back(model);
    return static_cast<std::uint32_t>(models_.size() - 1);
}

void Buckets::insert(std::size_t at, const Key& key, const TokenUsage& usage) {
    Bucket bucket{key.day, 0, key.verbatim, usage};
    if (key.verbatim) {
        verbatimKeys_.emplace_back(key.text);
        bucket.model = static_cast<std::uint32_t>(verbatimKeys_.size() - 1);
    } else {
        bucket.model = modelNumber(key.text);
    }
    buckets_.insert(buckets_.begin() + static_cast<std::ptrdiff_t>(at), bucket);
}

void Buckets::add(std::int64_t day, std::string_view model, const TokenUsage& usage) {
    std::string text;
    const Key key = keyFor(day, model, text);
    const auto [at, found] = locate(key);
    if (found) buckets_[at].usage = buckets_[at].usage.plus(usage);
    else insert(at, key, usage);
}

void Buckets::assign(std::string_view key, const TokenUsage& usage) {
    const auto plain = plainKey(key);
    const Key k = plain ? *plain : Key{0, key, true};
    const auto [at, found] = locate(k);
    if (found) buckets_[at].usage = usage;
    else insert(at, k, usage);
}

std::optional<TokenUsage> Buckets::find(std::int64_t day, std::string_view model) const {
    std::string text;
    const auto [at, found] = locate(keyFor(day, model, text));
    if (!found) return std::nullopt;
    return buckets_[at].usage;
}

std::string Buckets::key(const Bucket& bucket) const {
    return bucket.verbatim ? verbatimKeys_[bucket.model] : bucketKey(bucket.day, models_[bucket.model]);
}

bool Buckets::operator==(const Buckets& other) const {
    if (buckets_.size() != other.buckets_.size()) return false;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        const Bucket& a = buckets_[i];
        const Bucket& b = other.buckets_[i];
        if (a.verbatim != b.verbatim || a.day != b.day || !(a.usage == b.usage)) return false;
        if (keyOf(a).text != other.keyOf(b).text) return false;
    }
    return true;
}

void addUsage(std::int64_t input, std::int64_t output, std::int64_t cacheRead, std::int64_t cacheWrite,
              Buckets& buckets, std::int64_t day, std::string_view model) {
    buckets.add(day, model, TokenUsage{input, output, cacheRead, cacheWrite});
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

std::optional<FileUsage> FileUsage::fromJson(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    FileUsage usage;
    auto kind = json::string(*o, "kind");
    auto buckets = json::member(*o, "buckets");
    if (!kind || !buckets) return std::nullopt;
    usage.kind = std::string(*kind);
    auto bucketList = bucketsFrom(*buckets);
    if (!bucketList) return std::nullopt;
    usage.buckets = std::move(*bucketList);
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

// The index file's text, written straight into one buffer: a document of
// nlohmann values cost more to build and free than the whole scan. Members
// come in the order of their names' text and numbers in the shortest form
// that reads back the same, as the file has always been written; a string
// that is not UTF-8 is repaired first (the scan's strings always are).
class IndexWriter {
public:
    explicit IndexWriter(std::string& out) : out_(out) {}

    void string(std::string_view s) {
        out_ += '"';
        content(s);
        out_ += '"';
    }

    // Opens a member of the object being written: `first` for its first.
    void key(std::string_view name, bool& first) {
        if (!first) out_ += ',';
        first = false;
        string(name);
        out_ += ':';
    }

    // The same for a path: one that is UTF-8 (nearly all) is written as it
    // is, without being copied first.
    void pathKey(const std::string& path, bool& first) {
        if (!first) out_ += ',';
        first = false;
        out_ += '"';
        if (plain(path)) out_ += path;
        else if (text::isValidUtf8(path)) escaped(path);
        else escaped(keyFor(path));
        out_ += "\":";
    }

    void integer(std::int64_t v) { append(v); }
    void integer(std::uint64_t v) { append(v); }

    void number(double v) {
        if (!std::isfinite(v)) {
            out_ += "null";
            return;
        }
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        const std::string_view text(digits, static_cast<std::size_t>(end - digits));
        out_ += text;
        // A whole number still reads as one with a fraction.
        if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
    }

    void usage(const TokenUsage& u) {
        out_ += "{\"cacheRead\":";
        integer(u.cacheRead);
        out_ += ",\"cacheWrite\":";
        integer(u.cacheWrite);
        out_ += ",\"input\":";
        integer(u.input);
        out_ += ",\"output\":";
        integer(u.output);
        out_ += '}';
    }

    void buckets(const Buckets& buckets) {
        out_ += '{';
        bool first = true;
        for (const auto& bucket : buckets.all()) {
            if (!first) out_ += ',';
            first = false;
            if (bucket.verbatim) {
                string(buckets.verbatimKeys()[bucket.model]);
            } else {
                // bucketKey's text, without building it.
                out_ += '"';
                append(bucket.day);
                out_ += '|';
                content(buckets.models()[bucket.model]);
                out_ += '"';
            }
            out_ += ':';
            usage(bucket.usage);
        }
        out_ += '}';
    }

    void title(const SessionHistory::TitleScan& t) {
        out_ += '{';
        bool first = true;
        if (t.firstPrompt) {
            key("firstPrompt", first);
            string(*t.firstPrompt);
        }
        key("probes", first);
        integer(t.probes);
        if (t.sidechainPrompt) {
            key("sidechainPrompt", first);
            string(*t.sidechainPrompt);
        }
        if (t.summary) {
            key("summary", first);
            string(*t.summary);
        }
        out_ += '}';
    }

    void stats(const FileUsage& u) {
        out_ += '{';
        bool first = true;
        key("buckets", first);
        buckets(u.buckets);
        if (u.codexTotal) {
            key("codexTotal", first);
            usage(*u.codexTotal);
        }
        if (u.cwd) {
            key("cwd", first);
            string(*u.cwd);
        }
        if (u.geminiCredited) {
            key("geminiCredited", first);
            out_ += '{';
            bool firstCredit = true;
            for (const auto& [id, credited] : *u.geminiCredited) {
                key(id, firstCredit);
                usage(credited);
            }
            out_ += '}';
        }
        key("kind", first);
        string(u.kind);
        if (u.lastMessageID) {
            key("lastMessageID", first);
            string(*u.lastMessageID);
        }
        if (u.lastModel) {
            key("lastModel", first);
            string(*u.lastModel);
        }
        if (u.title) {
            key("title", first);
            title(*u.title);
        }
        out_ += '}';
    }

    void entry(const IndexEntry& e) {
        out_ += "{\"mtime\":";
        number(e.mtime);
        out_ += ",\"size\":";
        integer(e.size);
        out_ += ",\"stats\":";
        stats(e.stats);
        out_ += '}';
    }

private:
    template <class Integer>
    void append(Integer v) {
        char digits[24];
        out_.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    }

    // A string's text between its quotes.
    void content(std::string_view s) {
        if (plain(s)) out_ += s;
        else if (text::isValidUtf8(s)) escaped(s);
        else escaped(text::repairUtf8(s));
    }

    // ASCII with nothing to escape, as nearly every string is: written as it
    // is, without a call to check its UTF-8.
    static bool plain(std::string_view s) {
        for (const char ch : s) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
        }
        return true;
    }

    void escaped(std::string_view s) { json::appendEscaped(out_, s); }

    std::string& out_;
};

}  // namespace

std::string encodeIndex(const Index& index) {
    // Room for more than an entry takes, so that the text is not copied as
    // it grows: pages reserved and never written cost nothing.
    std::size_t room = 2;
    for (const auto& [path, entry] : index) room += 2 * path.size() + 1024 + 256 * entry.stats.buckets.size();
    std::string out;
    out.reserve(room);
    IndexWriter writer(out);
    out += '{';
    bool first = true;
    for (const auto& [path, entry] : index) {
        writer.pathKey(path, first);
        writer.entry(entry);
    }
    out += '}';
    return out;
}

namespace {

std::optional<Index> decodeRoot(const json::Element& root) {
    auto o = json::asObject(root);
    if (!o) return std::nullopt;
    Index index;
    index.reserve(o->size());
    for (auto field : *o) {
        auto entry = IndexEntry::fromJson(field.value);
        if (!entry) return std::nullopt;
        auto path = pathFor(field.key);
        if (!path) return std::nullopt;
        index.insert_or_assign(std::move(*path), std::move(*entry));
    }
    return index;
}

}  // namespace

std::optional<Index> decodeIndex(std::string_view bytes) {
    json::Parser parser;
    auto root = parser.parse(bytes);
    if (!root) return std::nullopt;
    return decodeRoot(*root);
}

const std::size_t kIndexPadding = simdjson::SIMDJSON_PADDING;

std::optional<Index> decodePaddedIndex(std::string_view bytes) {
    simdjson::dom::parser parser;
    json::Element root;
    if (parser.parse(bytes.data(), bytes.size(), false).get(root) != simdjson::SUCCESS) return std::nullopt;
    return decodeRoot(root);
}

std::size_t readerCount(std::size_t files, std::uint64_t bytes, std::size_t processors) {
    const std::uint64_t shares = bytes / kReadShare + (bytes % kReadShare != 0 ? 1 : 0);
    const std::uint64_t bound = std::min<std::uint64_t>({shares, files, processors});
    return static_cast<std::size_t>(std::max<std::uint64_t>(bound, 1));
}

std::size_t listerCount(std::size_t indexedFiles, std::size_t processors) {
    return std::max<std::size_t>(std::min(indexedFiles / kListShare, processors), 1);
}

}  // namespace orvane::CostService
