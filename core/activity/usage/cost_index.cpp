/*
 * Keeps token counts by day and model in one flat vector, sorted by the text of the keys, and
 * turns such keys into text and back. Reads and changes by key go through locate: add and assign
 * update the bucket it finds or insert at the position it gives, which keeps the order. A bucket
 * holds only a number into the model names or the verbatim keys, so it means something only beside
 * the Buckets it came from. The last two functions derive thread counts from the amount of work.
 */
#include "core/activity/usage/cost_index.hpp"

#include <algorithm>
#include <charconv>

namespace orvane::CostService {

std::string bucketKey(std::int64_t day, std::string_view model) {
    // A signed 64-bit number takes at most 20 characters, so to_chars cannot run out of room here.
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

// Right for numbers from zero up only; compareDayText tests the signs before it calls this.
int digitCount(std::int64_t v) {
    int n = 1;
    for (; v >= 10; v /= 10) ++n;
    return n;
}

// The order of "<a>|" and "<b>|" as text. Neither is a prefix of the other
// unless they are equal, so the model decides only between equal days.
int compareDayText(std::int64_t a, std::int64_t b) {
    if (a == b) return 0;
    // Days with equally many digits sort as text the way they do as numbers. Others need the text
    // itself: 10 comes before 9, because "10|" is compared with "9|" character by character.
    if (a >= 0 && b >= 0 && digitCount(a) == digitCount(b)) return a < b ? -1 : 1;
    char ta[24], tb[24];
    // The end given to to_chars leaves one character free for the bar.
    char* ea = std::to_chars(ta, ta + sizeof ta - 1, a).ptr;
    char* eb = std::to_chars(tb, tb + sizeof tb - 1, b).ptr;
    *ea++ = '|';
    *eb++ = '|';
    return sign(std::string_view(ta, static_cast<std::size_t>(ea - ta))
                    .compare(std::string_view(tb, static_cast<std::size_t>(eb - tb))));
}

// The order of the keys' text.
int compareKeys(const Buckets::Key& a, const Buckets::Key& b) {
    // Two plain keys compare without building a string. As soon as one is verbatim both become
    // text, because its day is only a placeholder: "+7|m" sorts before "7|m" by its first
    // character.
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
    // The day is written out again and compared with the text before the bar. "7|m" passes; "+7|m"
    // and "007|m" also parse as 7 but do not read "7", so assign keeps them verbatim.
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
    // The returned key is a view of this string, so the caller has to keep `text` alive for as
    // long as it uses the key.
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
    // The text is a view into one of the two name vectors and may dangle once that vector grows.
    return bucket.verbatim ? Key{0, verbatimKeys_[bucket.model], true} : Key{bucket.day, models_[bucket.model], false};
}

std::pair<std::size_t, bool> Buckets::locate(const Key& key) const {
    if (buckets_.empty()) return {0, false};
    // The scan mostly adds to the last day's buckets.
    const int last = compareKeys(keyOf(buckets_.back()), key);
    if (last < 0) return {buckets_.size(), false};
    if (last == 0) return {buckets_.size() - 1, true};
    // The key is known to sort before the last bucket, so the search can leave that one out and
    // `at` still points to a bucket. With days 5, 6 and 8 of one model, day 7 gives position 2 and
    // false.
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
    // Names are only appended, so the numbers that buckets already hold stay valid.
    models_.emplace_back(model);
    return static_cast<std::uint32_t>(models_.size() - 1);
}

// `at` must come from locate for this same key with no change in between, or the vector loses the
// order that later searches rely on.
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
    // A key in another form goes in whole with day 0, the same shape that keyFor gives a key with
    // an empty model, so both are found by the same search.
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
    // Both sides are sorted by key, so equal contents stand at equal positions.
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        const Bucket& a = buckets_[i];
        const Bucket& b = other.buckets_[i];
        if (a.verbatim != b.verbatim || a.day != b.day || !(a.usage == b.usage)) return false;
        // Compared as text, not by number: two Buckets that met the same models in a different
        // order number them differently.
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
        // Once the plus is gone, "+-5" would parse as -5, so it is refused here.
        if (!day.empty() && day.front() == '-') return std::nullopt;
    }
    if (day.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(day.data(), day.data() + day.size(), value);
    // Refuses a day out of range, and one with characters left over, such as "7x".
    if (ec != std::errc() || end != day.data() + day.size()) return std::nullopt;
    return BucketKeyView{value, model};
}

std::size_t readerCount(std::size_t files, std::uint64_t bytes, std::size_t processors) {
    // Rounds up without first adding to `bytes`, which could overflow: 10 MiB make 3 shares, and
    // with 2 files and 8 processors the bound is 2.
    const std::uint64_t shares = bytes / kReadShare + (bytes % kReadShare != 0 ? 1 : 0);
    const std::uint64_t bound = std::min<std::uint64_t>({shares, files, processors});
    return static_cast<std::size_t>(std::max<std::uint64_t>(bound, 1));
}

std::size_t listerCount(std::size_t indexedFiles, std::size_t processors) {
    // The division rounds down: 2500 files on 8 processors give 2 threads, while 999 give 0, which
    // is raised to 1.
    return std::max<std::size_t>(std::min(indexedFiles / kListShare, processors), 1);
}

}  // namespace orvane::CostService
