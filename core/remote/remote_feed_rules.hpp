// What one session's feed holds for the phone: the conversation read from the
// agent's transcript, or the terminal's screen. The store reads the file and
// the rows; the choices of what to serve and how to trim it are made here.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/activity/feed/transcript_feed.hpp"
#include "core/model/session_kind.hpp"
#include "core/remote/remote_wire.hpp"

namespace orvane::RemoteFeedRules {

// The transcript's tail read per change, and the entries kept of it.
inline constexpr std::size_t transcriptTailBytes = 160'000;
inline constexpr int entryLimit = 50;
inline constexpr std::size_t screenRows = 80;

// Agents and services: a plain shell's screen can show anything typed
// there, and the phone is no remote view of a shell.
[[nodiscard]] bool servesScreen(SessionKind kind);
// The transcript format of the three agents; none for shells and services.
[[nodiscard]] std::optional<TranscriptFeed::Provider> provider(SessionKind kind);

// The last `count` rows, each without its trailing blanks, ending at the last
// row that holds more than blanks.
[[nodiscard]] std::vector<std::string> screenLines(std::span<const std::string> rows, std::size_t count = screenRows);

// The same entry on the wire, its role carried by its text (notice for one
// the wire does not know).
[[nodiscard]] RemoteFeedEntry entry(const TranscriptFeed::Entry& entry);
[[nodiscard]] std::vector<RemoteFeedEntry> entries(std::span<const TranscriptFeed::Entry> entries);

}  // namespace orvane::RemoteFeedRules
