/*
 * Checks the session history index: a versioned map from transcript path to a cached record plus
 * the file's modification time and size. The cases follow an entry through its life: deciding
 * whether a file must be read again, storing, listing newest first, pruning, and writing to JSON
 * and back. A shared builder supplies the records, and the path it sets in the record is the key
 * that store files it under.
 */
#include "core/activity/history/history_index.hpp"

#include <gtest/gtest.h>

#include "core/foundation/json.hpp"

namespace orvane {
namespace {

using SessionHistory::Provider;

// The first prompt lies 60.5 seconds before the last activity, so the two dates differ and carry a
// fraction that must survive encoding. The accented letter and the middle dot send non-ASCII text
// through the JSON round trip too.
SessionRecord sampleRecord(std::string path, double lastActivity) {
    return SessionRecord{
        .id = "7f0c2a4e-1111-4222-8333-444455556666",
        .provider = Provider::codex,
        .projectPath = "/work/shop",
        .title = "Fix the café checkout",
        .firstPromptAt = dateFromSeconds(lastActivity - 60.5),
        .lastActivityAt = dateFromSeconds(lastActivity),
        .messageCount = 4,
        .approximateTokens = 31000,
        .filePath = std::move(path),
        .preview = "Fix the café checkout · and the tests",
    };
}

TEST(SessionHistoryProvider, RawValues) {
    EXPECT_EQ(SessionHistory::kProviderAllCases,
              (std::array{Provider::claude, Provider::codex, Provider::gemini}));
    // Each case must survive the trip to its raw string and back, since that string is what the
    // saved index holds.
    for (auto p : SessionHistory::kProviderAllCases) EXPECT_EQ(fromRawValue<Provider>(rawValue(p)), p);
    EXPECT_EQ(rawValue(Provider::gemini), "gemini");
    // Raw values match by exact case, so "Claude" is unknown and yields nothing rather than
    // falling back to a default provider.
    EXPECT_EQ(fromRawValue<Provider>("Claude"), std::nullopt);
    EXPECT_EQ(fromRawValue<Provider>(""), std::nullopt);
}

TEST(SessionRecord, ProjectName) {
    // The name is the last path component with a trailing slash ignored. Paths made only of
    // slashes have no component and come back whole, so "//" stays "//".
    const std::pair<const char*, const char*> cases[] = {
        {"/work/code/app/", "app"}, {"/work/code/app", "app"}, {"", ""}, {"/", "/"}, {"app", "app"}, {"//", "//"},
    };
    for (auto [path, name] : cases) {
        SessionRecord r;
        r.projectPath = path;
        EXPECT_EQ(r.projectName(), name) << path;
    }
}

// A file is read again when it has no cached entry, when its size differs at all, or when its time
// differs by more than about a millisecond in either direction. A shift of 0.0009 s is still taken
// as unchanged and 0.0011 s is not, which leaves room for rounding when a file time passes through
// a double.
TEST(HistoryIndex, NeedsReindex) {
    const HistoryIndex::Entry cached{1718000000.0, 500, sampleRecord("/t/a.jsonl", 10)};
    struct Case {
        std::optional<HistoryIndex::Entry> cached;
        double mtime;
        std::int64_t size;
        bool want;
    } cases[] = {
        {std::nullopt, 1718000000.0, 500, true},
        {cached, 1718000000.0, 500, false},
        {cached, 1718000000.0009, 500, false},
        {cached, 1717999999.9991, 500, false},
        {cached, 1718000000.0011, 500, true},
        {cached, 1718000000.0, 501, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryIndex::needsReindex(c.cached, dateFromSeconds(c.mtime), c.size), c.want)
            << std::to_string(c.mtime) << " " << c.size;

    // The member form looks the path up first and then applies the same rule, so an unlisted path
    // counts as having no cached entry.
    HistoryIndex index(HistoryIndex::currentVersion, {{"/t/a.jsonl", cached}});
    EXPECT_FALSE(index.needsReindex("/t/a.jsonl", dateFromSeconds(1718000000.0), 500));
    EXPECT_TRUE(index.needsReindex("/t/b.jsonl", dateFromSeconds(1718000000.0), 500));
}

TEST(HistoryIndex, StorePruneAndRecords) {
    HistoryIndex index(HistoryIndex::currentVersion, {});
    EXPECT_TRUE(index.records().empty());
    index.store(sampleRecord("/t/a", 10), dateFromSeconds(100), 1);
    index.store(sampleRecord("/t/b", 30), dateFromSeconds(100), 2);
    index.store(sampleRecord("/t/c", 20), dateFromSeconds(100), 3);

    std::vector<std::string> order;
    for (const auto& r : index.records()) order.push_back(r.filePath);
    // Records come newest first by last activity (30, 20, 10), not in the order they were stored
    // or by path.
    EXPECT_EQ(order, (std::vector<std::string>{"/t/b", "/t/c", "/t/a"}));

    // Storing under a path already present replaces its entry.
    auto changed = sampleRecord("/t/a", 40);
    index.store(changed, dateFromSeconds(200.25), 9);
    EXPECT_EQ(index.entries.size(), 3u);
    // The whole entry is swapped: time, size and record. The modification time keeps its quarter
    // second.
    EXPECT_EQ(index.entry("/t/a"), (HistoryIndex::Entry{200.25, 9, changed}));
    EXPECT_EQ(index.entry("/t/x"), std::nullopt);

    // The copy lets the next check compare the full index, proving that a prune naming every
    // stored path changes nothing and that an unknown path adds no entry.
    const HistoryIndex before = index;
    index.prune({"/t/a", "/t/b", "/t/c", "/t/unknown"});
    EXPECT_EQ(index, before);
    index.prune({"/t/b"});
    EXPECT_EQ(index.entries.size(), 1u);
    EXPECT_TRUE(index.entry("/t/b"));
    // The argument lists the paths to keep, so an empty list clears the index.
    index.prune({});
    EXPECT_TRUE(index.entries.empty());
}

TEST(HistoryIndex, JsonLayout) {
    HistoryIndex index(HistoryIndex::currentVersion, {});
    // 2024-06-10 06:13:20.5 UTC, one record's last activity.
    index.store(sampleRecord("/t/a.jsonl", 1718000000.5), dateFromSeconds(1718000001.25), 2048);
    // The times in use end in .5 or .25, which a double holds exactly, so the number checks below
    // can ask for equality.
    const nlohmann::json j = index.toJson();

    EXPECT_EQ(j["version"], 1);
    const auto& entry = j["entries"]["/t/a.jsonl"];
    EXPECT_EQ(entry["mtime"], 1718000001.25);
    EXPECT_EQ(entry["byteSize"], 2048);
    const auto& record = entry["record"];
    // The count guards the saved layout: a field added to or dropped from the JSON record shows up
    // here even if no other check names it.
    EXPECT_EQ(record.size(), 10u);
    EXPECT_EQ(record["provider"], "codex");
    // Dates are seconds since 2001; mtime stays seconds since 1970.
    EXPECT_EQ(record["lastActivityAt"], 1718000000.5 - 978307200.0);
    // Worked out, the last activity is 739692800.5 and the first prompt 739692740.0 on the 2001
    // scale.
    EXPECT_EQ(record["firstPromptAt"], 1718000000.5 - 60.5 - 978307200.0);

    EXPECT_EQ(HistoryIndex::decode(index.encode()), index);
}

TEST(HistoryIndex, DecodeFailsAsAWhole) {
    const std::string good = HistoryIndex(HistoryIndex::currentVersion, {}).encode();
    // The unedited form must decode first; otherwise the failures below could come from something
    // other than the edits.
    ASSERT_TRUE(HistoryIndex::decode(good));

    // Builds an index of two good records and damages only "/t/b". As "/t/a" stays valid, an empty
    // result shows that one bad entry rejects the whole index instead of being skipped.
    auto withRecord = [](auto edit) {
        HistoryIndex index(1, {});
        index.store(sampleRecord("/t/a", 10), dateFromSeconds(1), 1);
        index.store(sampleRecord("/t/b", 20), dateFromSeconds(1), 1);
        nlohmann::json j = index.toJson();
        edit(j["entries"]["/t/b"]);
        return j.dump();
    };
    // The edits cover a missing field, an unknown provider, a number given as text, a fraction
    // where a whole number belongs, and null. The raw strings cover a missing or mistyped
    // top-level key, trailing text and empty input.
    const std::string cases[] = {
        withRecord([](nlohmann::json& e) { e["record"].erase("preview"); }),
        withRecord([](nlohmann::json& e) { e["record"]["provider"] = "Claude"; }),
        withRecord([](nlohmann::json& e) { e["record"]["messageCount"] = "4"; }),
        withRecord([](nlohmann::json& e) { e["record"]["approximateTokens"] = 1.5; }),
        withRecord([](nlohmann::json& e) { e.erase("mtime"); }),
        withRecord([](nlohmann::json& e) { e["byteSize"] = nullptr; }),
        R"({"version":1})",
        R"({"version":"1","entries":{}})",
        R"({"version":1,"entries":[]})",
        R"({"version":1,"entries":{}})" "garbage",
        "",
    };
    for (const auto& text : cases) EXPECT_EQ(HistoryIndex::decode(text), std::nullopt) << text;

    // Keys it does not know are passed over; a whole number may be written 5.0.
    auto extra = withRecord([](nlohmann::json& e) {
        e["extra"] = true;
        // 1.0 has no fractional part and is accepted for an integer field, unlike the 1.5 refused
        // above.
        e["byteSize"] = 1.0;
    });
    auto decoded = HistoryIndex::decode(extra);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->entries.size(), 2u);
}

}  // namespace
}  // namespace orvane
