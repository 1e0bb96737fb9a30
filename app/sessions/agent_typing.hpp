// Typing into an agent's terminal on its user's behalf: answers to permission
// prompts, prompts and slash commands that move the user's draft aside, and
// model, effort and permission-mode switches. The keystrokes and their timing
// come from core/sessions/agent_control; this object plays them. It is the
// one way anything but the user types into a session (notifications, the
// pane's footer, the automatic resume), so its own keys are never taken for
// the user's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/terminal/approval_policy.hpp"
#include "core/foundation/time.hpp"
#include "core/sessions/agent_control.hpp"

namespace orvane {

class SessionController;

class AgentTyping {
public:
    static constexpr std::chrono::milliseconds noticeDuration{5000};

    explicit AgentTyping(SessionController& session) : session_(session) {}
    AgentTyping(const AgentTyping&) = delete;
    AgentTyping& operator=(const AgentTyping&) = delete;

    // Answers the wait and the request a notification or the phone showed:
    // Enter or Escape, once, within ApprovalPolicy::staleAfter of the wait's
    // start. False, and nothing typed, for any other wait or request, after
    // an answer, or while the session does not wait.
    bool answerApproval(ApprovalPolicy::Decision decision, Date now, std::uint64_t waitID,
                        const ApprovalPolicy::Request& request);
    // The text and Enter at once, whatever the input box holds.
    void sendLine(std::string_view text);
    // A one-line prompt, the user's draft moved aside and typed back. False
    // (a beep and a notice, nothing typed) when no input box is on screen or
    // it holds more than one line.
    bool sendPrompt(std::string_view text);
    // A slash command, then menu digits, on the fixed schedule of
    // AgentControl::slashCommandSchedule; refused as sendPrompt. A digit is
    // typed only when the screen shows its numbered menu.
    bool typeSlashCommand(std::string_view command, const std::vector<int>& digits);
    // The unsent text in the agent's input box; nothing when none is on
    // screen.
    [[nodiscard]] std::optional<std::string> draftText() const;
    // Claude through "/model" and "/effort", Codex through its picker;
    // other kinds do nothing.
    void setModel(const std::string& modelID);
    void setEffort(const std::string& effort);
    // Claude only: Shift+Tab as often as the cycle needs.
    void setPermissionMode(const std::string& mode);
    [[nodiscard]] std::vector<std::string> availableEfforts() const;
    [[nodiscard]] std::vector<std::string> permissionModeCycle() const;

    // A short notice over the pane; gone after noticeDuration.
    void showNotice(std::string text);
    [[nodiscard]] const std::optional<std::string>& transientNotice() const { return transientNotice_; }

    // True while keys typed here reach the terminal.
    [[nodiscard]] bool typingForUser() const { return typingForUser_; }

private:
    // False when the session is gone after it.
    bool typeForUser(std::string_view text);
    // Plays the keystrokes; `afterMenu` runs once every menu digit is typed.
    void play(const std::vector<AgentControl::Keystroke>& keys, std::function<void()> afterMenu);
    bool typeSlashCommand(std::string_view command, const std::vector<int>& digits, std::function<void()> afterMenu);
    void pickCodexModel(const std::string& modelID, const std::optional<std::string>& effort);
    void refuseBusyDraft();
    void beep();

    SessionController& session_;
    bool typingForUser_ = false;
    std::optional<std::string> transientNotice_;
    // Each notice clears only itself.
    std::uint64_t noticeGeneration_ = 0;
};

}  // namespace orvane
