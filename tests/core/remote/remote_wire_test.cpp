/*
 * Fixes the JSON that remote clients and the application exchange: which keys are written, how
 * text and dates look, and which input is turned down. Snapshots are tested in both directions, so
 * a change to the encoder has to be matched in the decoder. Commands are decoded either into a
 * value or into a key and a text that say what was wrong. The last tests cover the identifier
 * check, the order in which sessions are shown and the date format that the JSON uses.
 */
#include "core/remote/remote_wire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

// Leaves the optional fields and the lists unset, so the tests can see what becomes of them. The
// time carries a fraction of .75 s, which the wire format cuts off.
RemoteSession bareSession() {
    RemoteSession s;
    s.id = "A1";
    s.title = "Fix the parser";
    s.project = "parser";
    s.projectID = "P1";
    s.projectTint = 3;
    s.kind = RemoteSession::Kind::claude;
    s.status = RemoteSession::Status::waiting;
    s.needsAttention = true;
    s.lastActivity = dateFromSeconds(1709280309.75);  // 2024-03-01T08:05:09.75Z
    return s;
}

// Compares the complete text, so the order of the keys is fixed as well. An unset optional has no
// key at all, not a null, while an empty list is written as [].
TEST(RemoteWire, OptionalsAreLeftOutAndArraysAlwaysWritten) {
    EXPECT_EQ(RemoteWire::encode(bareSession()),
              std::optional<std::string>(
                  R"({"id":"A1","title":"Fix the parser","project":"parser","projectID":"P1","projectTint":3,)"
                  R"("kind":"claude","status":"waiting","needsAttention":true,"models":[],"efforts":[],)"
                  R"("permissionModes":[],"lastActivity":"2024-03-01T08:05:09Z"})"));

    RemoteQuota quota{"five_hour", "5-hour", 74.6, std::nullopt};
    EXPECT_EQ(RemoteWire::encode(quota), std::optional<std::string>(R"({"id":"five_hour","label":"5-hour","percent":74.6})"));
    RemoteFeedEntry entry{"7", RemoteFeedEntry::Role::tool, "a/b", std::nullopt, std::nullopt, std::nullopt};
    // The slash is written as \/, which JSON allows and a decoder reads as a plain slash.
    EXPECT_EQ(RemoteWire::encode(entry), R"({"id":"7","role":"tool","text":"a\/b"})");
}

TEST(RemoteWire, SnapshotRoundTripsAndEscapes) {
    RemoteSession s = bareSession();
    s.title = "quote \" slash / tab \t bell \x07 é";
    s.model = "opus";
    s.effort = "high";
    s.permissionMode = "default";
    s.models = {"opus", "sonnet"};
    s.efforts = {"low", "high"};
    s.permissionModes = {"default", "plan"};
    s.contextPercent = 93.75;
    s.question = "Write: a.txt";
    s.questionID = "7-abc";
    // Whole seconds are needed here and for the second session below. The .75 from bareSession()
    // would be lost in the text and the decoded snapshot would no longer equal the first one.
    s.lastActivity = dateFromSeconds(1709280309);
    RemoteSnapshot snapshot{42, dateFromSeconds(1709280000), {s, bareSession()},
                            {{"w", "Weekly", 100, dateFromSeconds(1709290000)}}};
    snapshot.sessions[1].lastActivity = dateFromSeconds(1709280309);
    const auto text = RemoteWire::encode(snapshot);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(R"("title":"quote \" slash \/ tab \t bell \u0007 é")"), std::string::npos) << *text;
    EXPECT_NE(text->find(R"("contextPercent":93.75)"), std::string::npos);
    EXPECT_EQ(RemoteWire::decodeSnapshot(*text), std::optional(snapshot));
}

// JSON has no way to write NaN or infinity. One such number deep inside a session leaves the whole
// snapshot without a result, so the percentages have to be made finite before they get here.
TEST(RemoteWire, ANonFiniteNumberFailsTheWholeValue) {
    RemoteSession s = bareSession();
    s.contextPercent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(RemoteWire::encode(RemoteSnapshot{1, {}, {s}, {}}));
    EXPECT_FALSE(RemoteWire::encode(RemoteQuota{"q", "q", std::numeric_limits<double>::infinity(), std::nullopt}));
}

TEST(RemoteWire, DecodingRejectsMissingMistypedAndUnknown) {
    // The cases below each change one place in this text. It is decoded unchanged first, so a
    // later refusal can only come from that change.
    const auto good = *RemoteWire::encode(RemoteSnapshot{1, dateFromSeconds(0), {bareSession()}, {}});
    ASSERT_TRUE(RemoteWire::decodeSnapshot(good));
    struct Case {
        const char* name;
        std::string from, to;
    };
    // Enum text is matched with its case, a number in quotes is not a number, and a date with a
    // fraction is refused even though the encoder drops fractions itself. A null optional counts
    // as absent, and unknown keys are skipped. The title is cut out along with its comma, so that
    // case is still valid JSON and fails for the missing key.
    const Case cases[] = {
        {"unknown kind", R"("kind":"claude")", R"("kind":"Claude")"},
        {"tint as text", R"("projectTint":3)", R"("projectTint":"3")"},
        {"missing title", R"("title":"Fix the parser",)", ""},
        {"fractional date", R"(08:05:09Z)", R"(08:05:09.5Z)"},
        {"null model is fine", R"("models")", R"("model":null,"models")"},
        {"extra key is fine", R"("models")", R"("colour":"red","models")"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        // The searched text must occur in the encoded snapshot; otherwise find() gives npos and
        // replace() throws.
        text.replace(text.find(c.from), c.from.size(), c.to);
        // The name decides what is expected: a case whose name contains "fine" has to decode, the
        // others must not.
        const bool fine = std::string(c.name).find("fine") != std::string::npos;
        EXPECT_EQ(RemoteWire::decodeSnapshot(text).has_value(), fine) << c.name;
    }
}

// A row has either a command or the key and text of the refusal. The texts are compared literally,
// so rewording one in the decoder breaks this test.
TEST(RemoteWire, Commands) {
    struct Case {
        std::string json;
        std::optional<RemoteCommand> command;
        std::string key, text;
    };
    // Exactly 64 characters, the longest setting value that is accepted; a row below adds one more
    // and is refused.
    const std::string v64(64, 'a');
    // Prompt text keeps its outer spaces, but text of nothing but white space is refused, the wide
    // space U+3000 included. Line feed and tab may stand in it, while escape and U+0085 may not.
    // The session is checked before the action's name is looked up: "nope" with an empty session
    // reports the session. Keys an action does not use are ignored, as with the text in a deny,
    // but a questionID of the wrong type is an error although it may be missing.
    const Case cases[] = {
        {R"({"action":"approve","session":"S","questionID":"3-x"})", RemoteCommand::approve("S", "3-x"), "", ""},
        {R"({"action":"deny","session":"S","text":"ignored"})", RemoteCommand::deny("S", std::nullopt), "", ""},
        {R"({"action":"interrupt","session":"S"})", RemoteCommand::interrupt("S"), "", ""},
        {R"({"action":"prompt","session":"S","text":"  hi  ","value":"x"})", RemoteCommand::prompt("S", "  hi  "), "", ""},
        {R"({"action":"prompt","session":"S","text":"a\nb\tc"})", RemoteCommand::prompt("S", "a\nb\tc"), "", ""},
        {R"({"action":"prompt","session":"S","text":" \n"})", std::nullopt, "text", "texte vide"},
        {"{\"action\":\"prompt\",\"session\":\"S\",\"text\":\"\u3000\"}", std::nullopt, "text", "texte vide"},
        {R"({"action":"prompt","session":"S","text":"x\u001b[Z"})", std::nullopt, "text", "texte invalide"},
        {R"({"action":"prompt","session":"S","text":"x\u0085"})", std::nullopt, "text", "texte invalide"},
        {R"({"action":"prompt","session":"S"})", std::nullopt, "text", "manquant"},
        {R"({"action":"model","session":"S","value":"claude-opus-4[1m].x_y"})",
         RemoteCommand::setModel("S", "claude-opus-4[1m].x_y"), "", ""},
        {R"({"action":"effort","session":"S","value":")" + v64 + R"("})", RemoteCommand::setEffort("S", v64), "", ""},
        {R"({"action":"effort","session":"S","value":")" + v64 + R"(a"})", std::nullopt, "value", "réglage invalide"},
        {R"({"action":"permission","session":"S","value":"a b"})", std::nullopt, "value", "réglage invalide"},
        {R"({"action":"permission","session":"S","value":"plan"})", RemoteCommand::setPermissionMode("S", "plan"), "", ""},
        {R"({"action":"model","session":"S"})", std::nullopt, "value", "manquant"},
        {R"({"action":"Approve","session":"S"})", std::nullopt, "action", "action inconnue"},
        {R"({"action":"nope","session":""})", std::nullopt, "session", "session vide"},
        {R"({"action":"approve"})", std::nullopt, "session", "manquant"},
        {R"({"action":1,"session":"S"})", std::nullopt, "action", "type"},
        {R"({"action":"approve","session":"S","questionID":5})", std::nullopt, "questionID", "type"},
        {R"([])", std::nullopt, "", "type"},
    };
    for (const Case& c : cases) {
        const auto d = RemoteWire::decodeCommand(c.json);
        EXPECT_EQ(d.command, c.command) << c.json;
        // Key and text describe a refusal and are compared only when no command is expected.
        if (!c.command) {
            EXPECT_EQ(d.key, c.key) << c.json;
            EXPECT_EQ(d.text, c.text) << c.json;
        }
    }
    // Encoding writes only the keys of the case.
    EXPECT_EQ(RemoteWire::encode(RemoteCommand::prompt("S", "a/b")), R"({"action":"prompt","session":"S","text":"a\/b"})");
    EXPECT_EQ(RemoteWire::encode(RemoteCommand::setPermissionMode("S", "plan")),
              R"({"action":"permission","session":"S","value":"plan"})");
    EXPECT_EQ(RemoteWire::encode(RemoteCommand::approve("S", "1-a")), R"({"action":"approve","session":"S","questionID":"1-a"})");
}

TEST(RemoteWire, SafeIdentifiers) {
    struct Case {
        std::string text;
        bool safe;
    };
    // One to 64 characters pass, from letters, digits, dot, underscore, hyphen and square
    // brackets. The percent sign is refused, so a%41 is not taken for an encoded letter, and the
    // accented letter shows that letters outside ASCII do not pass.
    const Case cases[] = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true}, {"a.b_c-[1m]", true}, {std::string(64, 'x'), true},
        {std::string(65, 'x'), false}, {"", false}, {"a b", false}, {"a/b", false}, {"a%41", false},
        {"a:b", false}, {"é", false}, {"a\r\nb", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSafeRemoteIdentifier(c.text), c.safe) << c.text;
}

// Attention outranks status, and status outranks time: a comes first though it is the oldest, and
// the waiting b stands before the more recent e. Then c and d agree in everything but the id,
// which settles their order, so the result does not depend on the input, where d comes first.
TEST(RemoteWire, PrioritizedOrder) {
    auto make = [](std::string id, bool attention, RemoteSession::Status status, double last) {
        RemoteSession s;
        s.id = std::move(id);
        s.needsAttention = attention;
        s.status = status;
        s.lastActivity = dateFromSeconds(last);
        return s;
    };
    using S = RemoteSession::Status;
    RemoteSnapshot snapshot;
    snapshot.sessions = {make("d", false, S::idle, 10), make("c", false, S::idle, 10), make("b", false, S::waiting, 5),
                         make("a", true, S::idle, 1), make("e", false, S::working, 20)};
    std::vector<std::string> ids;
    for (const auto& s : snapshot.prioritized()) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "e", "c", "d"}));
}

TEST(RemoteWire, DatesInWholeUtcSeconds) {
    EXPECT_EQ(RemoteWire::formatDate(dateFromSeconds(1709280309.999)), "2024-03-01T08:05:09Z");
    EXPECT_EQ(RemoteWire::formatDate(dateFromSeconds(0)), "1970-01-01T00:00:00Z");
    // The time is rounded down, not towards zero. Half a second before 1970 belongs to the last
    // second of 1969; cutting the fraction off would give 1970-01-01T00:00:00Z.
    EXPECT_EQ(RemoteWire::formatDate(dateFromSeconds(-0.5)), "1969-12-31T23:59:59Z");
}

}  // namespace
}  // namespace orvane
