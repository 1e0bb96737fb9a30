// The terminal font the user chose ("terminal.font"), one for the whole
// application: seeded from the environment read at start-up, set again when
// the setting changes, and read by each terminal whenever it is styled.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace orvane {

class TerminalFontChoice {
public:
    explicit TerminalFontChoice(std::optional<std::string> family = std::nullopt) : family_(std::move(family)) {}

    // None: the system's fixed-pitch font.
    [[nodiscard]] const std::optional<std::string>& family() const { return family_; }
    void setFamily(std::optional<std::string> family) { family_ = std::move(family); }

private:
    std::optional<std::string> family_;
};

}  // namespace orvane
