/*
 * Maps providers and kinds to their raw texts and back through one table each, so both directions
 * stay in step, and joins those texts into a window's id. Alert keys are built from that id, so
 * changing a raw text also makes markers stored under the old key unfindable.
 */
#include "core/activity/usage/quota_window.hpp"

#include <array>
#include <utility>

namespace orvane {
namespace {

constexpr std::array<std::pair<QuotaWindow::Provider, std::string_view>, 2> kProviders{{
    {QuotaWindow::Provider::claude, "claude"},
    {QuotaWindow::Provider::codex, "codex"},
}};

constexpr std::array<std::pair<QuotaWindow::Kind, std::string_view>, 5> kKinds{{
    {QuotaWindow::Kind::session, "session"},
    {QuotaWindow::Kind::weekly, "weekly"},
    {QuotaWindow::Kind::weeklyOpus, "weeklyOpus"},
    {QuotaWindow::Kind::weeklySonnet, "weeklySonnet"},
    {QuotaWindow::Kind::weeklyModel, "weeklyModel"},
}};

// A value without a row gives an empty view, so a new enumerator needs a row and a larger array
// size.
template <class E, std::size_t N>
std::string_view lookup(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [e, raw] : table) {
        if (e == value) return raw;
    }
    return {};
}

// The match is exact, case included: "weeklyopus" gives nothing.
template <class E, std::size_t N>
std::optional<E> reverse(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view raw) {
    for (const auto& [e, r] : table) {
        if (r == raw) return e;
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(QuotaWindow::Provider p) { return lookup(kProviders, p); }
std::string_view rawValue(QuotaWindow::Kind k) { return lookup(kKinds, k); }

template <>
std::optional<QuotaWindow::Provider> fromRawValue<QuotaWindow::Provider>(std::string_view raw) {
    return reverse(kProviders, raw);
}

template <>
std::optional<QuotaWindow::Kind> fromRawValue<QuotaWindow::Kind>(std::string_view raw) {
    return reverse(kKinds, raw);
}

std::string QuotaWindow::id() const {
    std::string out(rawValue(provider));
    out += '.';
    out += rawValue(kind);
    // Keeps windows of one kind apart by model: "claude.weeklyModel" becomes
    // "claude.weeklyModel.x" for a model named "x".
    if (modelName) {
        out += '.';
        out += *modelName;
    }
    return out;
}

}  // namespace orvane
