// One past agent conversation as the history lists it, built from the head
// and tail of its transcript file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/activity/history/history_provider.hpp"
#include "core/foundation/json_fwd.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

struct SessionRecord {
    // The agent's own session identifier, as its resume command takes it.
    std::string id;
    SessionHistory::Provider provider = SessionHistory::Provider::claude;
    // "" when unknown.
    std::string projectPath;
    // One line of at most SessionHistory::titleLimit characters.
    std::string title;
    // Never later than lastActivityAt.
    Date firstPromptAt{};
    Date lastActivityAt{};
    std::int64_t messageCount = 0;
    std::int64_t approximateTokens = 0;
    // Absolute path of the transcript; also its key in the history index.
    std::string filePath;
    // The prompts joined, at most SessionHistory::previewLimit characters.
    std::string preview;

    // The last non-empty piece of projectPath; projectPath itself when it
    // has none ("" or "/").
    [[nodiscard]] std::string projectName() const;

    // The record object of history.json. Dates are written as seconds since
    // 2001, the form the file has always stored.
    [[nodiscard]] nlohmann::json toJson() const;
    // Nothing when a key is missing, has the wrong type, or the provider is
    // not one of the three raw values.
    [[nodiscard]] static std::optional<SessionRecord> fromJson(const json::Element& element);

    bool operator==(const SessionRecord&) const = default;
};

}  // namespace orvane
