/*
 * Decides from plain inputs whether an agent is asking for approval, and which keys answer it.
 * promptOnScreen matches rows against a wording table for the kind, while titleAsks and
 * titleStillAsks judge the window title; their results fit the flags of Evidence. From those,
 * waits tells whether a wait may begin and holds, by looser rules, whether one may go on. No state
 * is kept here, so elapsed times come in as arguments.
 */
#include "core/sessions/approval_wait.hpp"

#include <algorithm>
#include <array>

#include "core/activity/terminal/codex_signals.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ApprovalWait {
namespace {

// The spans view the constexpr tables below, which have static storage, so a shape can be returned
// by value without dangling.
struct PromptShape {
    std::span<const std::string_view> questions;
    std::span<const std::string_view> choices;
};

constexpr std::array<std::string_view, 1> kClaudeQuestions = {"Do you want to "};
constexpr std::array<std::string_view, 1> kClaudeChoices = {"1. Yes"};
constexpr std::array<std::string_view, 3> kCodexQuestions = {"Would you like to ", "Allow command?", "Allow edits?"};
constexpr std::array<std::string_view, 3> kCodexChoices = {"1. Yes", "Yes, proceed", "Yes (y)"};
constexpr std::array<std::string_view, 4> kGeminiQuestions = {"Apply this change?", "Allow execution",
                                                              "Do you want to proceed?", "Allow fetching"};
constexpr std::array<std::string_view, 2> kGeminiChoices = {"Allow once", "1. Yes"};

std::optional<PromptShape> shapeOf(SessionKind kind) {
    switch (kind) {
    case SessionKind::claude: return PromptShape{kClaudeQuestions, kClaudeChoices};
    case SessionKind::codex: return PromptShape{kCodexQuestions, kCodexChoices};
    case SessionKind::gemini: return PromptShape{kGeminiQuestions, kGeminiChoices};
    case SessionKind::shell:
    case SessionKind::service: return std::nullopt;
    }
    return std::nullopt;
}

bool holdsAny(std::string_view row, std::span<const std::string_view> needles) {
    return std::ranges::any_of(needles, [&](std::string_view n) { return text::contains(row, n); });
}

}  // namespace

bool promptOnScreen(SessionKind kind, std::span<const std::string> rows) {
    const auto shape = shapeOf(kind);
    if (!shape) return false;
    // The newest question counts; its choices are drawn below it.
    for (std::size_t i = rows.size(); i-- > 0;) {
        if (!holdsAny(rows[i], shape->questions)) continue;
        // Starts at the question's own row, so a choice drawn beside it counts too.
        for (std::size_t j = i; j < rows.size(); ++j) {
            if (holdsAny(rows[j], shape->choices)) return true;
        }
        // Older questions are not tried: for Claude, the rows "Do you want to edit?", "1. Yes",
        // "Do you want to run?" give false.
        return false;
    }
    return false;
}

bool titleAsks(SessionKind kind, std::string_view title) {
    if (kind != SessionKind::codex && kind != SessionKind::gemini) return false;
    return CodexSignals::isActionRequired(title);
}

bool titleStillAsks(SessionKind kind, bool newestAsks, std::optional<double> secondsSinceLastAsk) {
    if (newestAsks) return true;
    if (kind != SessionKind::codex || !secondsSinceLastAsk) return false;
    // Both ends count: 2.5 seconds still holds, 2.6 does not, and a negative time is refused.
    return *secondsSinceLastAsk >= 0 && *secondsSinceLastAsk <= titleBlinkHoldSeconds;
}

bool waits(const Evidence& evidence) {
    if (!evidence.userHasInteracted || !isAgent(evidence.kind)) return false;
    // Stands before the title check so that a title not yet redrawn cannot claim a wait either; at
    // exactly 1.0 second evidence counts again.
    if (evidence.secondsSinceAnswer && *evidence.secondsSinceAnswer < answerSettleSeconds) return false;
    if (evidence.titleAsks) return true;
    // An unknown phase compares unequal, so a prompt without a transcript phase claims nothing.
    return evidence.promptOnScreen && evidence.phase == AgentPhase::awaitingApproval;
}

// Asks for neither the settle time nor the phase, so it can be true just after an answer, when
// waits is false.
bool holds(const Evidence& evidence) {
    if (!evidence.userHasInteracted || !isAgent(evidence.kind)) return false;
    return evidence.titleAsks || evidence.promptOnScreen;
}

std::string keystrokes(SessionKind kind, ApprovalPolicy::Decision decision) {
    // Any decision other than deny is sent as an approval.
    if (decision == ApprovalPolicy::Decision::deny) return "\x1B";
    return kind == SessionKind::codex ? "y" : "\r";
}

}  // namespace orvane::ApprovalWait
