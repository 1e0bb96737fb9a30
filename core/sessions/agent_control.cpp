/*
 * Builds timed keystroke lists that type a prompt or a slash command for the user and put an
 * unsent draft back afterwards. Nothing is sent here: a schedule is plain data, its steps in the
 * order they must be played, with offsets that never decrease. Both schedules share one erase
 * sequence and leave out the erase and restore steps when the draft is empty. The other functions
 * supply what such a command needs: the number of mode steps, the efforts on offer, and whether
 * the screen shows the menu a digit is meant for.
 */
#include "core/sessions/agent_control.hpp"

#include <algorithm>
#include <array>

#include "core/foundation/text.hpp"
#include "core/sessions/agent_settings.hpp"

namespace orvane::AgentControl {
namespace {

constexpr std::array<std::string_view, 5> kCommonEfforts{"low", "medium", "high", "xhigh", "max"};
constexpr std::array<std::string_view, 6> kCodexEfforts{"low", "medium", "high", "xhigh", "max", "ultra"};
// The marker a menu draws before its selected entry.
constexpr std::array<std::string_view, 5> kSelectionMarkers{"\xE2\x80\xBA", ">", "\xE2\x9D\xAF", "\xE2\x96\xB6",
                                                            "\xE2\x86\x92"};

std::string_view dropSpaces(std::string_view s) {
    const std::size_t p = s.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string_view{} : s.substr(p);
}

// The number of a row "N. text"; nothing for any other row.
std::optional<int> entryNumber(std::string_view row) {
    // Indentation may stand before and after the marker, and at most one marker is taken off.
    std::string_view s = dropSpaces(row);
    for (std::string_view marker : kSelectionMarkers) {
        if (s.starts_with(marker)) {
            s = dropSpaces(s.substr(marker.size()));
            break;
        }
    }
    std::size_t digits = 0;
    while (digits < s.size() && digits < 2 && s[digits] >= '0' && s[digits] <= '9') ++digits;
    // The size test comes first so that the three reads after the digits stay in range. "12. High"
    // gives 12; "123. x" fails because only two digits are taken and the next character is no dot;
    // "1.  x" fails on its second space.
    if (digits == 0 || s.size() < digits + 3 || s[digits] != '.' || s[digits + 1] != ' ' || s[digits + 2] == ' ')
        return std::nullopt;
    int n = 0;
    for (std::size_t i = 0; i < digits; ++i) n = n * 10 + (s[i] - '0');
    return n;
}

}  // namespace

// An empty draft is accepted, since the box is there. The erase sequence starts by going to the
// end of the current line, so it suits a draft of one line only.
bool acceptsTyping(const std::optional<std::string>& draft) {
    return draft && draft->find('\n') == std::string::npos;
}

std::string eraseSequence(std::string_view draft) {
    // The cursor may stand inside the draft; moving to the end first gives each DEL a character to
    // remove.
    std::string out(1, endOfLine);
    out.append(text::characterCount(draft), deleteBack);
    return out;
}

std::vector<Keystroke> promptSchedule(std::string_view text, std::string_view draft) {
    std::vector<Keystroke> out;
    // The erase and the prompt share offset 0, so only their order in the list puts the erase
    // first. Steps with equal times must not be reordered.
    if (!draft.empty()) out.push_back({std::chrono::milliseconds{0}, eraseSequence(draft), std::nullopt});
    out.push_back({std::chrono::milliseconds{0}, std::string(text) + std::string(enterKey), std::nullopt});
    // Typed back without Enter, so the draft stays unsent.
    if (!draft.empty()) out.push_back({restoreDelay, std::string(draft), std::nullopt});
    return out;
}

std::vector<Keystroke> slashCommandSchedule(std::string_view command, std::span<const int> digits,
                                            std::string_view draft) {
    std::vector<Keystroke> out;
    std::chrono::milliseconds t{0};
    if (!draft.empty()) {
        out.push_back({t, eraseSequence(draft), std::nullopt});
        t = afterErase;
    }
    // For "/model" with digit 2 and a draft, the characters go out from 200 to 350 ms, Enter at
    // 630, the digit at 1230 and the draft at 2030.
    for (text::CharacterCursor cur(command); !cur.atEnd(); cur.advance()) {
        out.push_back({t, std::string(cur.current()), std::nullopt});
        t += perCharacter;
    }
    t += beforeEnter;
    out.push_back({t, std::string(enterKey), std::nullopt});
    t += menuOpens;
    for (int digit : digits) {
        // The number is stored as text to type and again as menuDigit, so whoever plays the step
        // can check the menu first.
        out.push_back({t, std::to_string(digit), digit});
        t += perDigit;
    }
    // t already includes the pause after the last step, so the draft returns 800 ms after the last
    // digit, or 1000 ms after Enter when there are no digits.
    if (!draft.empty()) out.push_back({t + restoreDelay, std::string(draft), std::nullopt});
    return out;
}

std::vector<std::string> permissionModeCycle(bool bypassInCycle) {
    std::vector<std::string> cycle{std::string(AgentSettings::defaultPermissionMode), "acceptEdits", "plan"};
    if (bypassInCycle) cycle.emplace_back(AgentSettings::bypassPermissionMode);
    return cycle;
}

std::optional<int> permissionSteps(const std::optional<std::string>& current, std::string_view target,
                                   std::span<const std::string> cycle) {
    const std::string_view from = current ? std::string_view(*current) : AgentSettings::defaultPermissionMode;
    const auto a = std::find(cycle.begin(), cycle.end(), from);
    const auto b = std::find(cycle.begin(), cycle.end(), target);
    if (a == cycle.end() || b == cycle.end() || a == b) return std::nullopt;
    const auto n = static_cast<int>(cycle.size());
    // Adding n keeps the remainder from going negative when the target stands earlier: in a cycle
    // of four, from index 2 to index 0 is (0 - 2 + 4) % 4 = 2 steps.
    return static_cast<int>(((b - a) + n) % n);
}

std::vector<std::string> availableEfforts(SessionKind kind, const std::optional<std::string>& model,
                                          std::span<const CodexModel> catalog) {
    if (kind == SessionKind::codex) {
        // An absent model is looked up as the empty name. An empty effort list counts as no
        // answer, so the result always has entries.
        if (auto efforts = CodexPicker::efforts(model.value_or(""), catalog); efforts && !efforts->empty())
            return *efforts;
        return {kCodexEfforts.begin(), kCodexEfforts.end()};
    }
    return {kCommonEfforts.begin(), kCommonEfforts.end()};
}

std::optional<std::string> codexEffortToRecord(std::string_view model, const std::optional<std::string>& effort,
                                               std::span<const CodexModel> catalog) {
    // An effort the catalogue does not list for this model falls through to the model's default
    // and is not recorded as asked.
    if (effort) {
        const auto efforts = CodexPicker::efforts(model, catalog);
        if (efforts && std::find(efforts->begin(), efforts->end(), *effort) != efforts->end()) return effort;
    }
    const auto entry =
        std::find_if(catalog.begin(), catalog.end(), [&](const CodexModel& m) { return m.slug == model; });
    if (entry != catalog.end() && !entry->defaultEffort.empty()) return entry->defaultEffort;
    return std::nullopt;
}

bool showsMenuEntry(std::span<const std::string> rows, int digit) {
    if (digit < 1) return false;
    int expected = 1;
    for (const std::string& row : rows) {
        const auto n = entryNumber(row);
        if (!n) continue;
        // Only the next expected number counts; other numbered rows are passed over without
        // starting again. For digit 3 the rows must show 1, 2 and 3 in that order, so a lone "3.
        // text" in ordinary output is not enough.
        if (*n == expected && ++expected > digit) return true;
    }
    return false;
}

}  // namespace orvane::AgentControl
