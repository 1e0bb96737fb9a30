// The values the phone remote exchanges with the desktop: the snapshot of
// every session and quota window, one session's feed, and the command the
// phone sends back. Their JSON is compact, leaves optional members out
// (never null), writes dates in whole UTC seconds ending in "Z" and "/" as
// "\/", and cannot hold a non-finite number: encoding such a value fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/raw_value.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

struct RemoteSession {
    enum class Kind { claude, codex, gemini, shell, service };
    enum class Status { ready, working, waiting, idle, done, failed };

    std::string id;
    std::string title;
    std::string project;
    std::string projectID;
    std::int64_t projectTint = 0;
    Kind kind = Kind::shell;
    Status status = Status::ready;
    bool needsAttention = false;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    std::optional<std::string> permissionMode;
    std::vector<std::string> models;
    std::vector<std::string> efforts;
    std::vector<std::string> permissionModes;
    std::optional<double> contextPercent;
    Date lastActivity{};
    std::optional<std::string> question;
    // Names the question shown, so that an answer counts only for it.
    std::optional<std::string> questionID;

    bool operator==(const RemoteSession&) const = default;
};

struct RemoteQuota {
    std::string id;
    std::string label;
    double percent = 0;
    std::optional<Date> resetsAt;

    bool operator==(const RemoteQuota&) const = default;
};

struct RemoteSnapshot {
    std::int64_t revision = 0;
    Date generatedAt{};
    std::vector<RemoteSession> sessions;
    std::vector<RemoteQuota> quotas;

    // Needing attention first, then waiting, then the latest activity, then
    // the smaller id; a stable order otherwise.
    [[nodiscard]] std::vector<RemoteSession> prioritized() const;

    bool operator==(const RemoteSnapshot&) const = default;
};

struct RemoteFeedEntry {
    enum class Role { user, assistant, tool, error, notice };

    std::string id;
    Role role = Role::notice;
    std::string text;
    std::optional<std::string> tool;
    std::optional<std::string> target;
    std::optional<Date> at;

    bool operator==(const RemoteFeedEntry&) const = default;
};

struct RemoteFeed {
    std::string session;
    std::int64_t revision = 0;
    std::vector<RemoteFeedEntry> entries;  // empty in the raw form
    std::vector<std::string> screen;       // empty in the transcript form

    bool operator==(const RemoteFeed&) const = default;
};

class RemoteCommand {
public:
    enum class Case { approve, deny, prompt, interrupt, setModel, setEffort, setPermissionMode };

    // Approve and deny name the question they answer; without one they
    // answer nothing.
    [[nodiscard]] static RemoteCommand approve(std::string sessionID, std::optional<std::string> questionID);
    [[nodiscard]] static RemoteCommand deny(std::string sessionID, std::optional<std::string> questionID);
    [[nodiscard]] static RemoteCommand prompt(std::string sessionID, std::string text);
    [[nodiscard]] static RemoteCommand interrupt(std::string sessionID);
    [[nodiscard]] static RemoteCommand setModel(std::string sessionID, std::string value);
    [[nodiscard]] static RemoteCommand setEffort(std::string sessionID, std::string value);
    [[nodiscard]] static RemoteCommand setPermissionMode(std::string sessionID, std::string value);

    [[nodiscard]] Case kind() const { return kind_; }
    [[nodiscard]] const std::string& sessionID() const { return sessionID_; }
    // The wire's "action": "approve", "deny", "prompt", "interrupt", "model",
    // "effort" or "permission".
    [[nodiscard]] std::string_view action() const;
    // The setting's value, for the three setting cases only.
    [[nodiscard]] std::optional<std::string> value() const;
    // The prompt's text, for a prompt only.
    [[nodiscard]] std::optional<std::string> text() const;
    [[nodiscard]] const std::optional<std::string>& questionID() const { return questionID_; }

    bool operator==(const RemoteCommand&) const = default;

private:
    RemoteCommand(Case kind, std::string sessionID, std::string argument, std::optional<std::string> questionID)
        : kind_(kind), sessionID_(std::move(sessionID)), argument_(std::move(argument)),
          questionID_(std::move(questionID)) {}

    Case kind_;
    std::string sessionID_;
    std::string argument_;  // the prompt's text or the setting's value
    std::optional<std::string> questionID_;
};

// What a routed HTTP request asks of the server.
struct RemoteRequest {
    enum class Case { command, events, feed, page, snapshot };

    Case kind = Case::page;
    std::optional<RemoteCommand> command;  // command
    std::int64_t since = 0;                // events
    std::string session;                   // feed
    bool raw = false;                      // feed: the terminal screen instead of the transcript

    bool operator==(const RemoteRequest&) const = default;
};

// 1 to 64 characters, each an ASCII letter, digit, "-", "_", ".", "[" or "]":
// the one rule for identifiers and setting values that come from the phone.
[[nodiscard]] bool isSafeRemoteIdentifier(std::string_view text);

std::string_view rawValue(RemoteSession::Kind kind);
std::string_view rawValue(RemoteSession::Status status);
std::string_view rawValue(RemoteFeedEntry::Role role);
template <>
std::optional<RemoteSession::Kind> fromRawValue<RemoteSession::Kind>(std::string_view raw);
template <>
std::optional<RemoteSession::Status> fromRawValue<RemoteSession::Status>(std::string_view raw);
template <>
std::optional<RemoteFeedEntry::Role> fromRawValue<RemoteFeedEntry::Role>(std::string_view raw);

namespace RemoteWire {

// Nothing when a number in the value is not finite.
[[nodiscard]] std::optional<std::string> encode(const RemoteSnapshot& snapshot);
[[nodiscard]] std::optional<std::string> encode(const RemoteSession& session);
[[nodiscard]] std::optional<std::string> encode(const RemoteQuota& quota);
[[nodiscard]] std::optional<std::string> encode(const RemoteFeed& feed);
[[nodiscard]] std::string encode(const RemoteFeedEntry& entry);
[[nodiscard]] std::string encode(const RemoteCommand& command);

// Nothing for a missing required member, a member of the wrong type or an
// unknown enumeration text; members not listed are ignored.
[[nodiscard]] std::optional<RemoteSnapshot> decodeSnapshot(std::string_view json);
[[nodiscard]] std::optional<RemoteFeed> decodeFeed(std::string_view json);

// A command, or where and why it failed: `key` names the member and `text`
// the reason ("session vide", "texte vide", "réglage invalide", "action
// inconnue", "texte invalide", or "manquant" / "type" for a missing or
// mistyped member). The texts stay inside the application.
struct CommandDecoding {
    std::optional<RemoteCommand> command;
    std::string key;
    std::string text;
};
[[nodiscard]] CommandDecoding decodeCommand(std::string_view json);

// "2024-03-01T08:05:09Z": UTC, whole seconds (the fraction is dropped).
[[nodiscard]] std::string formatDate(Date date);

}  // namespace RemoteWire

}  // namespace orvane
