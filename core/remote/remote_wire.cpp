/*
 * Turns snapshots, sessions, quotas, feeds and commands into JSON text, and reads snapshots, feeds
 * and commands back. On the way out, an encode() drives a Writer through its begin, member and end
 * calls, and finish() hands over the text or nothing. On the way in, a decoder parses with the
 * thread's shared parser, reads the required members into optionals and builds the value only when
 * they are all there. decodeCommand() is stricter: it also checks the content of a prompt or
 * setting and names the member that failed. The rawValue() texts serve both directions.
 */
#include "core/remote/remote_wire.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/foundation/internet_date.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/json_escape.hpp"
#include "core/foundation/text.hpp"

namespace orvane {

namespace {

// A compact writer of the wire's JSON: members in the order written, "/"
// escaped, invalid UTF-8 replaced; a non-finite number spoils the whole text.
class Writer {
public:
    // The capacity is a first estimate; longer text still fits. Callers must pair each begin with
    // its end and use keyed calls only inside an object.
    explicit Writer(std::size_t capacity = 256) { out_.reserve(capacity); }
    void beginObject() {
        separate();
        out_ += '{';
        // The first member after the brace gets no comma; separate() above has already put one
        // before the object itself if it follows a sibling.
        first_ = true;
    }
    void endObject() {
        out_ += '}';
        // The closed object counts as a written value, so whatever follows it in the parent gets a
        // comma. This also holds for an empty object, where first_ would still be true.
        first_ = false;
    }
    void beginArray(std::string_view key) {
        name(key);
        out_ += '[';
        first_ = true;
    }
    void endArray() {
        out_ += ']';
        first_ = false;
    }

    void string(std::string_view key, std::string_view value) {
        name(key);
        quoted(value);
    }
    void element(std::string_view value) {
        separate();
        quoted(value);
    }
    void optionalString(std::string_view key, const std::optional<std::string>& value) {
        if (value) string(key, *value);
    }
    void integer(std::string_view key, std::int64_t value) {
        name(key);
        out_ += std::to_string(value);
        // name() leaves first_ true for the value, so a value that does not go through quoted()
        // must reset it here. Otherwise the next member would follow without a comma, as in
        // "a":1"b":2.
        first_ = false;
    }
    void boolean(std::string_view key, bool value) {
        name(key);
        out_ += value ? "true" : "false";
        first_ = false;
    }
    void number(std::string_view key, double value) {
        name(key);
        first_ = false;
        if (!std::isfinite(value)) {
            // The key is already written without a value, but finish() discards the text. Callers
            // can therefore go on writing and check once at the end.
            failed_ = true;
            return;
        }
        char buffer[32];
        // Gives the shortest digits that read back as the same double, whatever the locale: 45.5
        // becomes "45.5" and 45.0 becomes "45". The longest such text for a double has 24
        // characters, so 32 bytes are enough.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
    }
    void date(std::string_view key, Date value) { string(key, RemoteWire::formatDate(value)); }

    [[nodiscard]] std::optional<std::string> finish() {
        if (failed_) return std::nullopt;
        // Moves the text out, so a writer can be finished only once.
        return std::move(out_);
    }

private:
    void separate() {
        // The comma goes before a value instead of after it, so no end call has to remove a
        // trailing one.
        if (!first_) out_ += ',';
        first_ = false;
    }
    void name(std::string_view key) {
        separate();
        quoted(key);
        out_ += ':';
        first_ = true;  // the value follows without a comma
    }
    void quoted(std::string_view raw) {
        // Declared outside the branch because raw may point into it until the text has been
        // appended.
        std::string repaired;
        if (!text::isValidUtf8(raw)) {
            repaired = text::repairUtf8(raw);
            raw = repaired;
        }
        out_ += '"';
        json::appendEscaped(out_, raw, true);
        out_ += '"';
        first_ = false;
    }

    std::string out_;
    bool first_ = true;
    bool failed_ = false;
};

void writeSession(Writer& w, const RemoteSession& s) {
    w.beginObject();
    w.string("id", s.id);
    w.string("title", s.title);
    w.string("project", s.project);
    w.string("projectID", s.projectID);
    w.integer("projectTint", s.projectTint);
    w.string("kind", rawValue(s.kind));
    w.string("status", rawValue(s.status));
    w.boolean("needsAttention", s.needsAttention);
    w.optionalString("model", s.model);
    w.optionalString("effort", s.effort);
    w.optionalString("permissionMode", s.permissionMode);
    // The three lists are written even when empty, because readSession() refuses a session that
    // lacks one. The pairs hold pointers, which spares copying the vectors.
    for (const auto& [key, values] : {std::pair{"models", &s.models}, std::pair{"efforts", &s.efforts},
                                      std::pair{"permissionModes", &s.permissionModes}}) {
        w.beginArray(key);
        for (const std::string& v : *values) w.element(v);
        w.endArray();
    }
    if (s.contextPercent) w.number("contextPercent", *s.contextPercent);
    w.date("lastActivity", s.lastActivity);
    w.optionalString("question", s.question);
    w.optionalString("questionID", s.questionID);
    w.endObject();
}

// A percent that is not finite spoils more than this quota: inside a snapshot, it makes the whole
// encoding return nothing.
void writeQuota(Writer& w, const RemoteQuota& q) {
    w.beginObject();
    w.string("id", q.id);
    w.string("label", q.label);
    w.number("percent", q.percent);
    if (q.resetsAt) w.date("resetsAt", *q.resetsAt);
    w.endObject();
}

void writeEntry(Writer& w, const RemoteFeedEntry& e) {
    w.beginObject();
    w.string("id", e.id);
    w.string("role", rawValue(e.role));
    w.string("text", e.text);
    w.optionalString("tool", e.tool);
    w.optionalString("target", e.target);
    if (e.at) w.date("at", *e.at);
    w.endObject();
}

// --- Reading -----------------------------------------------------------------

std::optional<std::string> requiredString(const json::Object& o, std::string_view key) {
    // A missing member and one of another type look the same here; decodeCommand() tells them
    // apart afterwards with json::member().
    auto v = json::string(o, key);
    if (!v) return std::nullopt;
    // An own copy, so the value does not depend on the parser, which the next decode on this
    // thread uses again.
    return std::string(*v);
}

// Absent or null: set to nothing, true; present with another type: false.
bool optionalString(const json::Object& o, std::string_view key, std::optional<std::string>& out) {
    return json::readOptional(o, key, out, [](const json::Element& e) { return json::asString(e); });
}

std::optional<Date> readDate(const json::Element& e) {
    auto text = json::asString(e);
    if (!text) return std::nullopt;
    // formatDate() writes whole seconds, so the dates this program sends pass without a fraction.
    return parseInternetDate(*text, FractionalSeconds::refused);
}

bool optionalDate(const json::Object& o, std::string_view key, std::optional<Date>& out) {
    return json::readOptional(o, key, out, readDate);
}

std::optional<std::vector<std::string>> stringArray(const json::Object& o, std::string_view key) {
    auto array = json::array(o, key);
    if (!array) return std::nullopt;
    std::vector<std::string> out;
    for (const json::Element& e : *array) {
        auto s = json::asString(e);
        // One element that is not a string refuses the whole array; dropping it would shift the
        // rows of a feed's screen without notice.
        if (!s) return std::nullopt;
        out.emplace_back(*s);
    }
    return out;
}

template <class E>
std::optional<E> enumeration(const json::Object& o, std::string_view key) {
    // Missing, mistyped and unknown texts all give nothing. A session with a kind this program
    // does not know is therefore refused as a whole.
    auto raw = json::string(o, key);
    if (!raw) return std::nullopt;
    return fromRawValue<E>(*raw);
}

// The required members are all read first and tested together, so each dereference after the test
// has a value. The optional members are read straight into the result afterwards; one with the
// wrong type still refuses the session.
std::optional<RemoteSession> readSession(const json::Object& o) {
    RemoteSession s;
    auto id = requiredString(o, "id");
    auto title = requiredString(o, "title");
    auto project = requiredString(o, "project");
    auto projectID = requiredString(o, "projectID");
    auto tint = json::integer(o, "projectTint");
    auto kind = enumeration<RemoteSession::Kind>(o, "kind");
    auto status = enumeration<RemoteSession::Status>(o, "status");
    auto attention = json::boolean(o, "needsAttention");
    auto models = stringArray(o, "models");
    auto efforts = stringArray(o, "efforts");
    auto modes = stringArray(o, "permissionModes");
    auto last = json::member(o, "lastActivity");
    // An absent date and an unreadable one both leave this empty, and the test below then refuses
    // the session.
    std::optional<Date> lastActivity = last ? readDate(*last) : std::nullopt;
    if (!id || !title || !project || !projectID || !tint || !kind || !status || !attention || !models ||
        !efforts || !modes || !lastActivity) {
        return std::nullopt;
    }
    s.id = *id;
    s.title = *title;
    s.project = *project;
    s.projectID = *projectID;
    s.projectTint = *tint;
    s.kind = *kind;
    s.status = *status;
    s.needsAttention = *attention;
    s.models = *models;
    s.efforts = *efforts;
    s.permissionModes = *modes;
    s.lastActivity = *lastActivity;
    if (!optionalString(o, "model", s.model) || !optionalString(o, "effort", s.effort) ||
        !optionalString(o, "permissionMode", s.permissionMode) || !optionalString(o, "question", s.question) ||
        !optionalString(o, "questionID", s.questionID) ||
        !json::readOptional(o, "contextPercent", s.contextPercent,
                            [](const json::Element& e) { return json::asNumber(e); })) {
        return std::nullopt;
    }
    return s;
}

// Only resetsAt may be absent. A percent is taken as it comes, without a check that it lies
// between 0 and 100.
std::optional<RemoteQuota> readQuota(const json::Object& o) {
    RemoteQuota q;
    auto id = requiredString(o, "id");
    auto label = requiredString(o, "label");
    auto percent = json::number(o, "percent");
    if (!id || !label || !percent) return std::nullopt;
    q.id = *id;
    q.label = *label;
    q.percent = *percent;
    if (!optionalDate(o, "resetsAt", q.resetsAt)) return std::nullopt;
    return q;
}

std::optional<RemoteFeedEntry> readEntry(const json::Object& o) {
    RemoteFeedEntry e;
    auto id = requiredString(o, "id");
    auto role = enumeration<RemoteFeedEntry::Role>(o, "role");
    auto textValue = requiredString(o, "text");
    // The text must be present but may be empty.
    if (!id || !role || !textValue) return std::nullopt;
    e.id = *id;
    e.role = *role;
    e.text = *textValue;
    if (!optionalString(o, "tool", e.tool) || !optionalString(o, "target", e.target) ||
        !optionalDate(o, "at", e.at)) {
        return std::nullopt;
    }
    return e;
}

// Reads a list of objects with the given reader, all or nothing: if the second of three sessions
// has an unknown status, the result is nothing, not a list of two. A caller thus cannot take a
// shortened list for the full one.
template <class T, class Read>
std::optional<std::vector<T>> records(const json::Object& o, std::string_view key, Read read) {
    auto objects = json::onlyObjects(o, key);
    if (!objects) return std::nullopt;
    std::vector<T> out;
    for (const json::Object& item : *objects) {
        auto value = read(item);
        if (!value) return std::nullopt;
        out.push_back(std::move(*value));
    }
    return out;
}

// White space and line breaks only, or nothing at all.
bool isBlankText(std::string_view s) {
    // Steps by whole characters, since white space outside ASCII takes several bytes. An empty
    // text never enters the loop and counts as blank.
    for (std::size_t i = 0; i < s.size();) {
        const text::DecodedScalar d = text::decodeScalar(s, i);
        if (!text::isWhitespace(d.scalar)) return false;
        i += d.length;
    }
    return true;
}

// C0 and C1 controls but line feed and tab, and DEL: a phone must not be
// able to type escape sequences or end a bracketed paste. `s` is valid UTF-8.
bool holdsControlCharacters(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Without the cast, a signed char would make every byte from 0x80 up negative, and so less
        // than 0x20: any accented letter would count as a control character.
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return true;
        // U+0080 to U+009F are C2 80 to C2 9F in valid UTF-8.
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F) return true;
    }
    return false;
}

// An empty command marks the failure. The key is empty too when the text as a whole is at fault
// and not one member.
RemoteWire::CommandDecoding failure(std::string key, std::string reason) {
    return {std::nullopt, std::move(key), std::move(reason)};
}

}  // namespace

// --- Values ------------------------------------------------------------------

std::vector<RemoteSession> RemoteSnapshot::prioritized() const {
    // Sorts a copy, so the snapshot keeps its own order and still compares equal to what it was.
    std::vector<RemoteSession> out = sessions;
    // Each rule decides only when the two sides differ and otherwise leaves it to the next, which
    // gives the strict ordering the sort requires. A working session that needs attention thus
    // comes before a waiting one that does not, however recent the latter is.
    std::stable_sort(out.begin(), out.end(), [](const RemoteSession& a, const RemoteSession& b) {
        if (a.needsAttention != b.needsAttention) return a.needsAttention;
        const bool aWaits = a.status == RemoteSession::Status::waiting;
        const bool bWaits = b.status == RemoteSession::Status::waiting;
        if (aWaits != bWaits) return aWaits;
        if (a.lastActivity != b.lastActivity) return a.lastActivity > b.lastActivity;
        return a.id < b.id;
    });
    return out;
}

// The factories take their arguments unchecked; decodeCommand() does its checks before it calls
// them. Approve, deny and interrupt leave argument_ empty, so two equal commands of these kinds
// also compare equal.
RemoteCommand RemoteCommand::approve(std::string sessionID, std::optional<std::string> questionID) {
    return {Case::approve, std::move(sessionID), {}, std::move(questionID)};
}
RemoteCommand RemoteCommand::deny(std::string sessionID, std::optional<std::string> questionID) {
    return {Case::deny, std::move(sessionID), {}, std::move(questionID)};
}
RemoteCommand RemoteCommand::prompt(std::string sessionID, std::string textValue) {
    return {Case::prompt, std::move(sessionID), std::move(textValue), std::nullopt};
}
RemoteCommand RemoteCommand::interrupt(std::string sessionID) {
    return {Case::interrupt, std::move(sessionID), {}, std::nullopt};
}
RemoteCommand RemoteCommand::setModel(std::string sessionID, std::string value) {
    return {Case::setModel, std::move(sessionID), std::move(value), std::nullopt};
}
RemoteCommand RemoteCommand::setEffort(std::string sessionID, std::string value) {
    return {Case::setEffort, std::move(sessionID), std::move(value), std::nullopt};
}
RemoteCommand RemoteCommand::setPermissionMode(std::string sessionID, std::string value) {
    return {Case::setPermissionMode, std::move(sessionID), std::move(value), std::nullopt};
}

// The settings have shorter names on the wire than in Case: setModel is "model", setPermissionMode
// is "permission". These texts must stay the same as those decodeCommand() compares with.
std::string_view RemoteCommand::action() const {
    switch (kind_) {
        case Case::approve: return "approve";
        case Case::deny: return "deny";
        case Case::prompt: return "prompt";
        case Case::interrupt: return "interrupt";
        case Case::setModel: return "model";
        case Case::setEffort: return "effort";
        case Case::setPermissionMode: return "permission";
    }
    return "";
}

std::optional<std::string> RemoteCommand::value() const {
    // argument_ serves both prompts and settings, so the kind decides which accessor returns it.
    // encode() relies on this: a prompt gets a "text" member, a setting a "value" member, and no
    // command gets both.
    if (kind_ == Case::setModel || kind_ == Case::setEffort || kind_ == Case::setPermissionMode) return argument_;
    return std::nullopt;
}

std::optional<std::string> RemoteCommand::text() const {
    if (kind_ == Case::prompt) return argument_;
    return std::nullopt;
}

bool isSafeRemoteIdentifier(std::string_view s) {
    // The size counts bytes, which equals characters here because only ASCII passes below.
    if (s.empty() || s.size() > 64) return false;
    // Explicit ranges do not depend on the locale, and a byte of a multibyte character falls
    // outside them all. "a.b-1" passes; "a/b" and "a b" do not.
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == '[' || c == ']';
    });
}

// These texts are the wire's own and serve for writing and, through findRaw(), for reading.
// Changing one changes the format for both ends.
std::string_view rawValue(RemoteSession::Kind kind) {
    switch (kind) {
        case RemoteSession::Kind::claude: return "claude";
        case RemoteSession::Kind::codex: return "codex";
        case RemoteSession::Kind::gemini: return "gemini";
        case RemoteSession::Kind::shell: return "shell";
        case RemoteSession::Kind::service: return "service";
    }
    return "";
}

std::string_view rawValue(RemoteSession::Status status) {
    switch (status) {
        case RemoteSession::Status::ready: return "ready";
        case RemoteSession::Status::working: return "working";
        case RemoteSession::Status::waiting: return "waiting";
        case RemoteSession::Status::idle: return "idle";
        case RemoteSession::Status::done: return "done";
        case RemoteSession::Status::failed: return "failed";
    }
    return "";
}

std::string_view rawValue(RemoteFeedEntry::Role role) {
    switch (role) {
        case RemoteFeedEntry::Role::user: return "user";
        case RemoteFeedEntry::Role::assistant: return "assistant";
        case RemoteFeedEntry::Role::tool: return "tool";
        case RemoteFeedEntry::Role::error: return "error";
        case RemoteFeedEntry::Role::notice: return "notice";
    }
    return "";
}

namespace {
template <class E, std::size_t N>
std::optional<E> findRaw(std::string_view raw, const E (&all)[N]) {
    // Searches the listed values through rawValue(), so the texts are written down only once. The
    // match is exact: "Ready" does not find ready.
    for (E e : all)
        if (rawValue(e) == raw) return e;
    return std::nullopt;
}
}  // namespace

template <>
std::optional<RemoteSession::Kind> fromRawValue<RemoteSession::Kind>(std::string_view raw) {
    using K = RemoteSession::Kind;
    // A new kind must be added here as well as in rawValue(): left out, it would be written but
    // refused when read. The same goes for the status and role lists below.
    return findRaw(raw, {K::claude, K::codex, K::gemini, K::shell, K::service});
}

template <>
std::optional<RemoteSession::Status> fromRawValue<RemoteSession::Status>(std::string_view raw) {
    using S = RemoteSession::Status;
    return findRaw(raw, {S::ready, S::working, S::waiting, S::idle, S::done, S::failed});
}

template <>
std::optional<RemoteFeedEntry::Role> fromRawValue<RemoteFeedEntry::Role>(std::string_view raw) {
    using R = RemoteFeedEntry::Role;
    return findRaw(raw, {R::user, R::assistant, R::tool, R::error, R::notice});
}

// --- Coding ------------------------------------------------------------------

namespace RemoteWire {

std::string formatDate(Date date) {
    // floor() and not a plain cast, which rounds towards zero: half a second before 1970 is -0.5
    // and must become -1, giving 1969-12-31T23:59:59Z.
    const auto seconds = static_cast<std::int64_t>(std::floor(secondsSince1970(date)));
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds towards zero, so times before 1970 can leave a negative rest. For -1 second,
    // days is 0 and rest is -1; the correction makes them -1 and 86399, the last second of the day
    // before.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const CivilDate civil = civilFromDays(days);
    // The fixed layout below has room for exactly four digits of year. Other years go through
    // snprintf, which widens the field as needed: year 10000 is written with five digits.
    if (civil.year < 0 || civil.year > 9999) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02lld:%02lld:%02lldZ",
                      static_cast<long long>(civil.year), civil.month, civil.day, static_cast<long long>(rest / 3600),
                      static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
        return buffer;
    }
    // Written by hand: a snapshot holds a date per session.
    std::string out = "0000-00-00T00:00:00Z";
    // Writes exactly two digits, so v must lie between 0 and 99; 9 becomes "09".
    auto two = [&out](std::size_t at, std::int64_t v) {
        out[at] = static_cast<char>('0' + v / 10);
        out[at + 1] = static_cast<char>('0' + v % 10);
    };
    // The year is written in two halves, 2024 as 20 and 24. The positions used here and below step
    // over the punctuation already in the template.
    two(0, civil.year / 100);
    two(2, civil.year % 100);
    two(5, civil.month);
    two(8, civil.day);
    // A rest of 29109 seconds gives 8 hours, then 485 minutes in all, of which 5 are left over,
    // then 9 seconds: 08:05:09.
    two(11, rest / 3600);
    two(14, rest / 60 % 60);
    two(17, rest % 60);
    return out;
}

std::optional<std::string> encode(const RemoteSnapshot& snapshot) {
    // Room for the frame plus an estimate per session; ten sessions reserve 8704 bytes. Longer
    // sessions only make the text grow again.
    Writer w(1024 + 768 * snapshot.sessions.size());
    w.beginObject();
    w.integer("revision", snapshot.revision);
    w.date("generatedAt", snapshot.generatedAt);
    w.beginArray("sessions");
    for (const RemoteSession& s : snapshot.sessions) writeSession(w, s);
    w.endArray();
    w.beginArray("quotas");
    for (const RemoteQuota& q : snapshot.quotas) writeQuota(w, q);
    w.endArray();
    w.endObject();
    return w.finish();
}

std::optional<std::string> encode(const RemoteSession& session) {
    Writer w;
    writeSession(w, session);
    return w.finish();
}

std::optional<std::string> encode(const RemoteQuota& quota) {
    Writer w;
    writeQuota(w, quota);
    return w.finish();
}

// Both arrays are written in either form of the feed, one of them as "[]", because decodeFeed()
// requires both.
std::optional<std::string> encode(const RemoteFeed& feed) {
    Writer w;
    w.beginObject();
    w.string("session", feed.session);
    w.integer("revision", feed.revision);
    w.beginArray("entries");
    for (const RemoteFeedEntry& e : feed.entries) writeEntry(w, e);
    w.endArray();
    w.beginArray("screen");
    for (const std::string& row : feed.screen) w.element(row);
    w.endArray();
    w.endObject();
    return w.finish();
}

std::string encode(const RemoteFeedEntry& entry) {
    Writer w;
    writeEntry(w, entry);
    // The dereference holds because writeEntry() writes no floating-point number, the one thing
    // that makes finish() return nothing. A member added with number() would break this.
    return *w.finish();
}

std::string encode(const RemoteCommand& command) {
    Writer w;
    w.beginObject();
    w.string("action", command.action());
    w.string("session", command.sessionID());
    if (auto t = command.text()) w.string("text", *t);
    if (auto v = command.value()) w.string("value", *v);
    // Only approve and deny can carry a question, so the member is missing for the other actions.
    // As above, no number() call is made, so finish() has a text.
    if (command.questionID()) w.string("questionID", *command.questionID());
    w.endObject();
    return *w.finish();
}

// One parser per thread keeps its buffers between requests.
json::Parser& parser() {
    // All decodes on a thread use this one instance, so a decoder must copy what it keeps before
    // it returns, as those below do with strings and vectors. Threads do not share it and need no
    // lock.
    thread_local json::Parser instance;
    return instance;
}

std::optional<RemoteSnapshot> decodeSnapshot(std::string_view text) {
    json::Parser& parser = RemoteWire::parser();
    auto root = parser.parse(text);
    if (!root) return std::nullopt;
    auto o = json::asObject(*root);
    if (!o) return std::nullopt;
    RemoteSnapshot snapshot;
    auto revision = json::integer(*o, "revision");
    auto generated = json::member(*o, "generatedAt");
    std::optional<Date> generatedAt = generated ? readDate(*generated) : std::nullopt;
    // readSession() or readQuota() refusing a single item refuses the whole snapshot.
    auto sessions = records<RemoteSession>(*o, "sessions", readSession);
    auto quotas = records<RemoteQuota>(*o, "quotas", readQuota);
    // Tested before anything is assigned, so a caller gets a complete snapshot or nothing.
    if (!revision || !generatedAt || !sessions || !quotas) return std::nullopt;
    snapshot.revision = *revision;
    snapshot.generatedAt = *generatedAt;
    snapshot.sessions = std::move(*sessions);
    snapshot.quotas = std::move(*quotas);
    return snapshot;
}

std::optional<RemoteFeed> decodeFeed(std::string_view text) {
    json::Parser& parser = RemoteWire::parser();
    auto root = parser.parse(text);
    if (!root) return std::nullopt;
    auto o = json::asObject(*root);
    if (!o) return std::nullopt;
    RemoteFeed feed;
    auto session = requiredString(*o, "session");
    auto revision = json::integer(*o, "revision");
    auto entries = records<RemoteFeedEntry>(*o, "entries", readEntry);
    auto screen = stringArray(*o, "screen");
    if (!session || !revision || !entries || !screen) return std::nullopt;
    feed.session = *session;
    feed.revision = *revision;
    feed.entries = std::move(*entries);
    feed.screen = std::move(*screen);
    return feed;
}

// Checks in a fixed order and reports the first failure: JSON, root object, action, session, then
// the members of that action. The action's name is judged last, so an unknown action without a
// session is reported as a missing "session".
CommandDecoding decodeCommand(std::string_view text) {
    json::Parser& parser = RemoteWire::parser();
    auto root = parser.parse(text);
    if (!root) return failure("", "json");
    auto o = json::asObject(*root);
    if (!o) return failure("", "type");

    // A required string member: missing, or present with another type.
    auto required = [&](std::string_view key) -> std::optional<std::string> {
        return requiredString(*o, key);
    };
    auto missingOrMistyped = [&](std::string_view key) {
        // Meant only for after required() has failed: a member that is present must then have
        // another type. With "text": 5 the reason is "type", without "text" it is "manquant".
        return failure(std::string(key), json::member(*o, key) ? "type" : "manquant");
    };

    const auto action = required("action");
    if (!action) return missingOrMistyped("action");
    auto session = required("session");
    if (!session) return missingOrMistyped("session");
    if (session->empty()) return failure("session", "session vide");

    const std::string& a = *action;
    if (a == "approve" || a == "deny") {
        // An absent questionID is no failure and is passed on as nothing; a number in its place is
        // one.
        std::optional<std::string> question;
        if (!optionalString(*o, "questionID", question)) return failure("questionID", "type");
        return {a == "approve" ? RemoteCommand::approve(std::move(*session), std::move(question))
                               : RemoteCommand::deny(std::move(*session), std::move(question)),
                "", ""};
    }
    if (a == "interrupt") return {RemoteCommand::interrupt(std::move(*session)), "", ""};
    if (a == "prompt") {
        auto textValue = required("text");
        if (!textValue) return missingOrMistyped("text");
        // Tests only; a prompt that passes goes on exactly as sent, with its leading and trailing
        // white space.
        if (isBlankText(*textValue)) return failure("text", "texte vide");
        // The parser has checked the UTF-8 already.
        if (holdsControlCharacters(*textValue)) return failure("text", "texte invalide");
        return {RemoteCommand::prompt(std::move(*session), std::move(*textValue)), "", ""};
    }
    if (a == "model" || a == "effort" || a == "permission") {
        auto value = required("value");
        if (!value) return missingOrMistyped("value");
        // Checks the form alone. Whether the session offers this model, effort or mode is not
        // known here, as the decoder sees no session lists.
        if (!isSafeRemoteIdentifier(*value)) return failure("value", "réglage invalide");
        if (a == "model") return {RemoteCommand::setModel(std::move(*session), std::move(*value)), "", ""};
        if (a == "effort") return {RemoteCommand::setEffort(std::move(*session), std::move(*value)), "", ""};
        return {RemoteCommand::setPermissionMode(std::move(*session), std::move(*value)), "", ""};
    }
    // Reached by any name not handled above, including one in other letter case. A new action
    // needs a branch in this function as well as a text in action().
    return failure("action", "action inconnue");
}

}  // namespace RemoteWire

}  // namespace orvane
