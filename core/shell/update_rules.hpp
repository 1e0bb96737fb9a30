// The update service's decisions: whether this start offers the release
// notes of a new version, what a probe of the notes page means, and what a
// version in the update feed says. Installing is the package manager's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::UpdateRules {

enum class WhatsNewStep {
    storeCurrent,  // first start of any version: remember it, offer nothing
    nothing,       // this version was seen, or there is no feed to ask
    probe,         // ask whether the new version has a notes page
};
[[nodiscard]] WhatsNewStep whatsNewStep(const std::optional<std::string>& lastSeen, std::string_view current,
                                        bool hasFeed);

enum class ProbeVerdict {
    offer,      // the page is there: show it
    markSeen,   // no page for this version: never ask again
    askLater,   // no answer, or the server in trouble: the next start asks
};
// The HTTP status of the HEAD, none when no answer came.
[[nodiscard]] ProbeVerdict probeVerdict(std::optional<int> status);

// The "version" of the feed's JSON object, when it is a version text:
// dotted numbers with an optional "-"/"+" suffix of letters, digits and dots.
[[nodiscard]] std::optional<std::string> feedVersion(std::string_view body);

// Dotted numbers compared number by number ("1.10" > "1.9", "1.4" == "1.4.0");
// a part that is not a number ends the comparison. False when either is
// not a version.
[[nodiscard]] bool isVersionText(std::string_view v);
[[nodiscard]] bool isNewerVersion(std::string_view candidate, std::string_view current);

}  // namespace orvane::UpdateRules
