// The models' context windows as the agents' catalogues give them: one table
// for the application, made by whoever builds it, replaced whole by the agent
// configuration and read by each session for its model. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/sessions/agent_status.hpp"

namespace orvane {

class KnownContextWindows {
public:
    // The model's window: the table's, else the built-in rules'.
    [[nodiscard]] std::int64_t of(const std::optional<std::string>& model) const {
        return AgentStatus::contextWindow(model, table_);
    }
    [[nodiscard]] const AgentStatus::ContextWindows& table() const { return table_; }
    void replace(AgentStatus::ContextWindows table) { table_ = std::move(table); }

private:
    AgentStatus::ContextWindows table_;
};

}  // namespace orvane
