/*
 * Packs the index into one string of bytes and reads it back. packIndex goes over the entries
 * twice: first to number the strings they share, then to write the header, the string table and
 * the entries in parts, each part behind its length. openPackedIndex checks the header and finds
 * the table and the parts without decoding an entry; unpackPart then decodes one part by itself
 * and mergeParts joins the results, as unpackIndex does in turn. The opened string table is made
 * of views, so the packed bytes must outlive it, while the decoded entries own their text.
 */
#include "core/activity/usage/cost_index_pack.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace orvane::CostService {
namespace {

// The format's name and number; another number is another format.
constexpr std::string_view kMagic{"OrvCost\x03", 8};
// The magic, then the length and the checksum of the rest.
constexpr std::size_t kHeaderBytes = kMagic.size() + 8 + 8;
// A 64-bit number, seven bits a byte.
constexpr std::size_t kMaxNumberBytes = 10;

// What an entry may hold besides its counts.
enum EntryFlag : std::uint8_t {
    // One bit for each optional field, joined in a single byte by packEntry; unpackEntries reads a
    // field only when its bit is set.
    kCwd = 1,
    kLastMessageID = 2,
    kCodexTotal = 4,
    kGeminiCredited = 8,
    kLastModel = 16,
    kTitle = 32,
};
// All the flags above added up. Unpacker::byte refuses any bit outside this mask, so a new flag
// has to be counted in here as well.
constexpr std::uint8_t kEntryFlags = 63;

enum TitleFlag : std::uint8_t { kSummary = 1, kFirstPrompt = 2, kSidechainPrompt = 4 };
// The same kind of mask for the title's flags: 1 + 2 + 4.
constexpr std::uint8_t kTitleFlags = 7;

void putFixed(std::string& out, std::size_t at, std::uint64_t v) {
    // Lowest byte first, whatever the machine's own order. The eight bytes must already be there,
    // since this overwrites and does not append.
    for (int i = 0; i < 8; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

std::uint64_t getFixed(const char* at) {
    std::uint64_t v = 0;
    // Without the step through unsigned char, a byte of 0x80 or more could count as negative and
    // spoil the higher bits.
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    return v;
}

// The strings the entries refer to by number, each written once.
class SharedStrings {
public:
    std::uint64_t add(std::string_view s) {
        Slot& slot = slots_[slotOf(s)];
        if (slot.known && slot.text == s) return slot.number;
        // Numbers start at 0 and follow the order of first appearance, which is also the order of
        // all(), so a number is a position in the written table. Only views are kept: the strings
        // must outlive this object.
        const auto [at, added] = numbers_.try_emplace(s, strings_.size());
        if (added) strings_.push_back(s);
        // The newest string takes the slot; one it pushes out is still found through the map.
        slot = {s, at->second, true};
        return at->second;
    }
    [[nodiscard]] std::uint64_t number(std::string_view s) const {
        const Slot& slot = slots_[slotOf(s)];
        if (slot.known && slot.text == s) return slot.number;
        // Throws for a string that was never added, so packIndex has to add whatever packEntry
        // looks up.
        return numbers_.at(s);
    }
    [[nodiscard]] const std::vector<std::string_view>& all() const { return strings_; }

private:
    // A string seen lately, found again without hashing it whole: the same
    // few strings come back entry after entry.
    struct Slot {
        std::string_view text;
        std::uint64_t number = 0;
        bool known = false;
    };
    // As many slots as the eight bits that slotOf keeps can name.
    static constexpr std::size_t kSlots = 256;
    // Of the length and the last bytes, where folders and model names differ.
    static std::size_t slotOf(std::string_view s) {
        std::uint64_t tail = 0;
        const std::size_t n = std::min<std::size_t>(s.size(), 8);
        // Strings with the same length and the same last eight bytes share a slot; the comparison
        // of the whole text in add and number tells them apart.
        if (n > 0) std::memcpy(&tail, s.data() + s.size() - n, n);
        return static_cast<std::size_t>(((tail ^ s.size()) * 0x9E3779B97F4A7C15ull) >> 56);
    }

    std::unordered_map<std::string_view, std::uint64_t> numbers_;
    std::vector<std::string_view> strings_;
    std::array<Slot, kSlots> slots_{};
};

// Up to and with the last "/", so that the folder and the name join back to the path.
std::string_view folderOf(std::string_view path) { return path.substr(0, path.rfind('/') + 1); }

std::string_view sharedKey(const Buckets& buckets, const Buckets::Bucket& bucket) {
    return bucket.verbatim ? buckets.verbatimKeys()[bucket.model] : buckets.models()[bucket.model];
}

// Writes into room reserved up front, each number put together first and
// appended at once.
class Packer {
public:
    explicit Packer(std::string& out) : out_(out) {}

    void number(std::uint64_t v) {
        char digits[kMaxNumberBytes];
        out_.append(digits, encode(digits, v));
    }
    void signedNumber(std::int64_t v) { number(zigzag(v)); }
    void text(std::string_view s) {
        number(s.size());
        out_ += s;
    }
    void real(double v) {
        char bytes[8];
        // The bit pattern is stored as it is, so the time reads back exactly equal.
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(bits >> (8 * i));
        out_.append(bytes, 8);
    }
    void byte(std::uint8_t v) { out_ += static_cast<char>(v); }
    void usage(const TokenUsage& u) {
        char digits[4 * kMaxNumberBytes];
        std::size_t n = encode(digits, zigzag(u.input));
        n += encode(digits + n, zigzag(u.output));
        n += encode(digits + n, zigzag(u.cacheRead));
        n += encode(digits + n, zigzag(u.cacheWrite));
        out_.append(digits, n);
    }

private:
    static std::uint64_t zigzag(std::int64_t v) {
        // Moves the sign to the lowest bit so that small negative numbers stay short too: 0, -1,
        // 1, -2 become 0, 1, 2, 3. The shift by 63 gives all ones for a negative number and zero
        // otherwise.
        return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
    }
    static std::size_t encode(char* into, std::uint64_t v) {
        std::size_t n = 0;
        // Seven bits a byte, lowest first, with the high bit set while more bytes follow: 300
        // becomes 0xAC 0x02.
        while (v >= 0x80) {
            into[n++] = static_cast<char>(v | 0x80);
            v >>= 7;
        }
        into[n++] = static_cast<char>(v);
        return n;
    }

    std::string& out_;
};

// More than an entry's packed bytes can take.
std::size_t entryRoom(std::string_view path, const IndexEntry& entry) {
    const FileUsage& u = entry.stats;
    const auto text = [](const std::optional<std::string>& s) { return s ? kMaxNumberBytes + s->size() : 0; };
    // The nine numbers cover folder, name length, size, kind, bucket count, working folder,
    // credited count and last model, with one to spare for the flag byte; the 8 is the time. A
    // bucket takes up to six: its tag, its day and four counts. The last four are codexTotal. A
    // field added to packEntry needs its room here, or the output may have to be reallocated while
    // it is written.
    std::size_t room = path.size() + 8 + 9 * kMaxNumberBytes + u.buckets.size() * 6 * kMaxNumberBytes +
                       text(u.lastMessageID) + 4 * kMaxNumberBytes;
    if (u.geminiCredited) {
        for (const auto& [id, credited] : *u.geminiCredited) room += id.size() + 5 * kMaxNumberBytes;
    }
    if (u.title) room += 2 * kMaxNumberBytes + text(u.title->summary) + text(u.title->firstPrompt) +
                         text(u.title->sidechainPrompt);
    return room;
}

void packEntry(Packer& p, const SharedStrings& shared, std::string_view path, const IndexEntry& entry) {
    const FileUsage& u = entry.stats;
    // "/a/b.jsonl" splits into "/a/" and "b.jsonl". A path without a slash has an empty folder and
    // is stored whole as the name.
    const std::string_view folder = folderOf(path);
    p.number(shared.number(folder));
    p.text(path.substr(folder.size()));
    p.real(entry.mtime);
    p.number(entry.size);
    p.number(shared.number(u.kind));
    // The flags come before the fields they announce. The order of the writes in this function is
    // the format itself: unpackEntries reads in exactly this order, so the two must change
    // together.
    p.byte(static_cast<std::uint8_t>((u.cwd ? kCwd : 0) | (u.lastMessageID ? kLastMessageID : 0) |
                                     (u.codexTotal ? kCodexTotal : 0) | (u.geminiCredited ? kGeminiCredited : 0) |
                                     (u.lastModel ? kLastModel : 0) | (u.title ? kTitle : 0)));
    p.number(u.buckets.size());
    for (const auto& bucket : u.buckets.all()) {
        // The string's number and the verbatim mark share one number: string 5 is written as 10,
        // or as 11 when verbatim. A day follows only the even form, since a verbatim key holds its
        // day in its text.
        p.number((shared.number(sharedKey(u.buckets, bucket)) << 1) | (bucket.verbatim ? 1 : 0));
        if (!bucket.verbatim) p.signedNumber(bucket.day);
        p.usage(bucket.usage);
    }
    if (u.cwd) p.number(shared.number(*u.cwd));
    if (u.lastMessageID) p.text(*u.lastMessageID);
    if (u.codexTotal) p.usage(*u.codexTotal);
    if (u.geminiCredited) {
        p.number(u.geminiCredited->size());
        for (const auto& [id, credited] : *u.geminiCredited) {
            p.text(id);
            p.usage(credited);
        }
    }
    if (u.lastModel) p.number(shared.number(*u.lastModel));
    if (u.title) {
        const SessionHistory::TitleScan& t = *u.title;
        p.byte(static_cast<std::uint8_t>((t.summary ? kSummary : 0) | (t.firstPrompt ? kFirstPrompt : 0) |
                                         (t.sidechainPrompt ? kSidechainPrompt : 0)));
        if (t.summary) p.text(*t.summary);
        if (t.firstPrompt) p.text(*t.firstPrompt);
        if (t.sidechainPrompt) p.text(*t.sidechainPrompt);
        p.signedNumber(t.probes);
    }
}

// Reads the packed bytes; every read checks that the bytes hold it, and
// after the first that fails every read fails.
class Unpacker {
public:
    explicit Unpacker(std::string_view bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] bool atEnd() const { return at_ == end_; }
    [[nodiscard]] std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }

    std::uint64_t number() {
        // The reverse of Packer's encode: 0xAC 0x02 gives 44 + (2 << 7) = 300.
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ == end_) return fail();
            const auto b = static_cast<unsigned char>(*at_++);
            // The tenth byte holds the top bit only.
            if (shift == 63 && b > 1) return fail();
            v |= std::uint64_t{b & 0x7Fu} << shift;
            if (b < 0x80) return v;
        }
        return fail();
    }
    std::int64_t signedNumber() {
        const std::uint64_t v = number();
        // Undoes the zigzag: the right side is all ones for an odd number and zero for an even
        // one, so 3 becomes 1 with every bit turned, which is -2.
        return static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1));
    }
    // A count of items that take at least `least` bytes each.
    std::size_t count(std::size_t least) {
        const std::uint64_t n = number();
        // Refuses a count that the remaining bytes could not hold before the caller reserves
        // memory for it: with 100 bytes left and 14 an item, 7 pass and 8 fail. Dividing avoids
        // the overflow that n * least could have.
        if (n > left() / least) return fail();
        return static_cast<std::size_t>(n);
    }
    std::string_view text() {
        const std::uint64_t n = number();
        if (n > left()) {
            fail();
            return {};
        }
        // A view into the packed bytes; a caller that keeps the text longer has to copy it.
        const std::string_view s(at_, static_cast<std::size_t>(n));
        at_ += n;
        return s;
    }
    double real() {
        if (left() < 8) return static_cast<double>(fail());
        const double v = std::bit_cast<double>(getFixed(at_));
        at_ += 8;
        return v;
    }
    std::uint8_t byte(std::uint8_t allowed) {
        if (at_ == end_) return static_cast<std::uint8_t>(fail());
        const auto b = static_cast<std::uint8_t>(*at_++);
        if ((b & ~allowed) != 0) return static_cast<std::uint8_t>(fail());
        return b;
    }
    TokenUsage usage() {
        TokenUsage u;
        // One statement for each count fixes the order, which has to match Packer::usage.
        u.input = signedNumber();
        u.output = signedNumber();
        u.cacheRead = signedNumber();
        u.cacheWrite = signedNumber();
        return u;
    }

    // A string of the table.
    std::string_view shared(const std::vector<std::string_view>& table) {
        const std::uint64_t n = number();
        if (n >= table.size()) {
            fail();
            return {};
        }
        return table[static_cast<std::size_t>(n)];
    }

    std::uint64_t fail() {
        failed_ = true;
        // Going to the end leaves nothing for later reads, so callers may decode on with zeros and
        // empty texts and test failed() afterwards. atEnd() is then true as well, so it does not
        // prove success by itself.
        at_ = end_;
        return 0;
    }

private:
    const char* at_;
    const char* end_;
    bool failed_ = false;
};

// The fewest bytes an entry and a bucket take.
constexpr std::size_t kLeastEntryBytes = 14;
// One byte each for the tag and the four counts, as a verbatim bucket has no day. A credited
// message has the same minimum: the length of its id and four counts.
constexpr std::size_t kLeastBucketBytes = 5;

std::optional<Index> unpackEntries(Unpacker& in, const std::vector<std::string_view>& table) {
    Index index;
    // The 14 are one byte each for folder, name length, size, kind, flags and bucket count, and
    // eight for the time.
    const std::size_t entries = in.count(kLeastEntryBytes);
    index.reserve(entries);
    for (std::size_t n = 0; n < entries && !in.failed(); ++n) {
        const std::string_view folder = in.shared(table);
        const std::string_view name = in.text();
        IndexEntry entry;
        entry.mtime = in.real();
        entry.size = in.number();
        FileUsage& u = entry.stats;
        u.kind = in.shared(table);
        const std::uint8_t flags = in.byte(kEntryFlags);
        std::size_t b = in.count(kLeastBucketBytes);
        u.buckets.reserve(b);
        // packIndex writes buckets in sorted order, so each one read back goes at the end of the
        // vector, without a search or a shift.
        for (; b > 0 && !in.failed(); --b) {
            const std::uint64_t tag = in.number();
            // Tested here and not by shared(), because the lowest bit has to come off before the
            // rest is a table number.
            if ((tag >> 1) >= table.size()) return std::nullopt;
            const std::string_view key = table[static_cast<std::size_t>(tag >> 1)];
            if (tag & 1) {
                u.buckets.assign(key, in.usage());
            } else {
                // Read ahead of the call because the order in which arguments are evaluated is not
                // fixed; inside it, the counts could be read first.
                const std::int64_t day = in.signedNumber();
                u.buckets.add(day, key, in.usage());
            }
        }
        if (flags & kCwd) u.cwd = std::string(in.shared(table));
        if (flags & kLastMessageID) u.lastMessageID = std::string(in.text());
        if (flags & kCodexTotal) u.codexTotal = in.usage();
        if (flags & kGeminiCredited) {
            auto& credited = u.geminiCredited.emplace();
            for (std::size_t c = in.count(kLeastBucketBytes); c > 0 && !in.failed(); --c) {
                const std::string_view id = in.text();
                credited.insert_or_assign(std::string(id), in.usage());
            }
        }
        if (flags & kLastModel) u.lastModel = std::string(in.shared(table));
        if (flags & kTitle) {
            auto& t = u.title.emplace();
            const std::uint8_t titleFlags = in.byte(kTitleFlags);
            if (titleFlags & kSummary) t.summary = std::string(in.text());
            if (titleFlags & kFirstPrompt) t.firstPrompt = std::string(in.text());
            if (titleFlags & kSidechainPrompt) t.sidechainPrompt = std::string(in.text());
            t.probes = in.signedNumber();
        }
        // Ends before the entry is stored, so the zeros that failed reads give never reach the
        // index.
        if (in.failed()) return std::nullopt;
        std::string path;
        path.reserve(folder.size() + name.size());
        path.append(folder).append(name);
        // The same path twice means the bytes are not what packIndex writes, so the whole part is
        // given up.
        if (!index.try_emplace(std::move(path), std::move(entry)).second) return std::nullopt;
    }
    // The loop also ends when the count itself could not be read, and bytes left over after the
    // last entry are refused too.
    if (in.failed() || !in.atEnd()) return std::nullopt;
    return index;
}

}  // namespace

// Catches a cut, a stray write or a flipped bit, eight bytes a step; not
// made to stand against a file forged on purpose, which can only make the
// counts wrong, as an edited log can.
std::uint64_t packedChecksum(std::string_view bytes) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // The length goes in first because the last word is filled up with zeros: "ab" and "ab" with a
    // zero byte after it would otherwise give the same sum.
    std::uint64_t h = bytes.size() * kMultiplier;
    std::size_t at = 0;
    const auto mix = [&](std::uint64_t word) {
        h = (h ^ word) * kMultiplier;
        // A multiplication carries a change only towards higher bits; this shift brings it back
        // down to the lower ones.
        h ^= h >> 29;
    };
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        mix(word);
    }
    std::uint64_t last = 0;
    if (at < bytes.size()) std::memcpy(&last, bytes.data() + at, bytes.size() - at);
    mix(last);
    return h;
}

std::string packIndex(const Index& index, std::size_t entriesPerPart) {
    // With 0, the division below would be undefined and the loop over the parts would never
    // advance.
    entriesPerPart = std::max<std::size_t>(entriesPerPart, 1);
    SharedStrings shared;
    // Reserved pages that are not written cost nothing.
    std::size_t room = kHeaderBytes + 2 * kMaxNumberBytes;
    for (const auto& [path, entry] : index) {
        const FileUsage& u = entry.stats;
        room += entryRoom(path, entry);
        // The table is written before any entry, so each shared string needs its number by the end
        // of this pass.
        shared.add(folderOf(path));
        shared.add(u.kind);
        for (const auto& bucket : u.buckets.all()) shared.add(sharedKey(u.buckets, bucket));
        if (u.cwd) shared.add(*u.cwd);
        if (u.lastModel) shared.add(*u.lastModel);
    }
    // Rounds up: 2500 entries at 1000 a part make 3 parts, the last with 500. An empty index makes
    // none.
    const std::size_t parts = (index.size() + entriesPerPart - 1) / entriesPerPart;
    for (const std::string_view s : shared.all()) room += kMaxNumberBytes + s.size();
    room += parts * 2 * kMaxNumberBytes;
    std::string out;
    out.reserve(room);
    // The length and the checksum stay zero until the body is complete.
    out.append(kMagic).append(kHeaderBytes - kMagic.size(), '\0');
    Packer p(out);
    p.number(shared.all().size());
    for (const std::string_view s : shared.all()) p.text(s);
    p.number(parts);
    // Each part: its length, then its count and entries, put together
    // apart since its length comes first.
    auto entry = index.begin();
    std::string part;
    for (std::size_t left = index.size(); left > 0;) {
        const std::size_t count = std::min(left, entriesPerPart);
        part.clear();
        Packer q(part);
        q.number(count);
        // `entry` is not reset between parts, so each part goes on where the one before stopped.
        for (std::size_t i = 0; i < count; ++i, ++entry) packEntry(q, shared, entry->first, entry->second);
        p.number(part.size());
        out += part;
        left -= count;
    }
    const std::string_view body = std::string_view(out).substr(kHeaderBytes);
    // The body begins after the header, so filling in these two fields changes neither its bytes
    // nor its sum.
    putFixed(out, kMagic.size(), body.size());
    putFixed(out, kMagic.size() + 8, packedChecksum(body));
    return out;
}

std::optional<PackedIndex> openPackedIndex(std::string_view bytes) {
    // The size has to be tested first: getFixed reads eight bytes without checking that they
    // exist.
    if (bytes.size() < kHeaderBytes || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    const std::string_view body = bytes.substr(kHeaderBytes);
    if (getFixed(bytes.data() + kMagic.size()) != body.size() ||
        getFixed(bytes.data() + kMagic.size() + 8) != packedChecksum(body))
        return std::nullopt;
    Unpacker in(body);
    PackedIndex packed;
    // Even an empty string takes one byte for its length, so the table cannot be sized beyond the
    // bytes that are left.
    packed.strings.resize(in.count(1));
    for (auto& s : packed.strings) s = in.text();
    packed.parts.resize(in.count(1));
    for (auto& part : packed.parts) part = in.text();
    if (in.failed() || !in.atEnd()) return std::nullopt;
    return packed;
}

std::optional<Index> unpackPart(const PackedIndex& packed, std::size_t part) {
    // Takes only the part's own bytes and the common string table, so parts can be decoded in any
    // order; a number past the last part throws.
    Unpacker in(packed.parts.at(part));
    return unpackEntries(in, packed.strings);
}

bool mergeParts(Index& into, Index part) {
    // merge moves over only paths that `into` lacks, so whatever stays behind is a duplicate. On
    // false, the other entries have already been moved.
    into.merge(part);
    return part.empty();
}

std::optional<Index> unpackIndex(std::string_view bytes) {
    const auto packed = openPackedIndex(bytes);
    if (!packed) return std::nullopt;
    Index index;
    for (std::size_t part = 0; part < packed->parts.size(); ++part) {
        auto entries = unpackPart(*packed, part);
        // One unreadable part, or a path found in two parts, gives up the whole index. Packed
        // bytes with no parts give an empty index instead, which is not a failure.
        if (!entries || !mergeParts(index, std::move(*entries))) return std::nullopt;
    }
    return index;
}

}  // namespace orvane::CostService
