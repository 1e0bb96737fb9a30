/*
 * Reads a JSON usage answer into quota windows in two passes: first the fixed keys, then the
 * entries of "limits" that apply to one model. The order matters, because the second pass compares
 * each model name with the windows gathered so far. A window without a usable number is skipped
 * alone, and parse gives up only when none is left. Extra-usage amounts are read last and cannot
 * make a result by themselves.
 */
#include "core/activity/usage/claude_quota.hpp"

#include <cmath>

#include "core/foundation/internet_date.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane {
namespace {

// The answer writes microseconds, which the internet date-time form does
// not take: the fraction is cut out before parsing.
std::optional<Date> resetTime(const json::Object& o) {
    auto raw = json::string(o, "resets_at");
    if (!raw) return std::nullopt;
    std::string s(*raw);
    // "03:04:05.123456+00:00" becomes "03:04:05+00:00". The search for the zone starts at the dot
    // because the hyphens of the date would match earlier; with no zone after the dot, the rest of
    // the text goes.
    if (auto dot = s.find('.'); dot != std::string::npos) {
        auto zone = s.find_first_of("+-Z", dot);
        s.erase(dot, zone == std::string::npos ? std::string::npos : zone - dot);
    }
    return parseInternetDate(s, FractionalSeconds::refused);
}

bool hasKind(const std::vector<QuotaWindow>& windows, QuotaWindow::Kind kind) {
    for (const auto& w : windows) {
        if (w.kind == kind) return true;
    }
    return false;
}

// A per-model limit that repeats a fixed Opus or Sonnet window is left out.
bool repeatsFixedWindow(std::string_view displayName, const std::vector<QuotaWindow>& windows) {
    const std::string lower = text::toLower(displayName);
    // A name counts as a repeat only if the fixed window was really read: when "seven_day_opus" is
    // absent or has no number, a limit named "Opus" is kept as a per-model window.
    return (lower == "opus" && hasKind(windows, QuotaWindow::Kind::weeklyOpus)) ||
           (lower == "sonnet" && hasKind(windows, QuotaWindow::Kind::weeklySonnet));
}

std::optional<QuotaWindow> modelWindow(const json::Object& limit, const std::vector<QuotaWindow>& gathered) {
    if (limit.size() == 0) return std::nullopt;
    // A missing "kind" is an empty optional and compares unequal, so this one test refuses both
    // absent and different kinds.
    if (json::string(limit, "kind") != std::optional<std::string_view>("weekly_scoped")) return std::nullopt;
    auto percent = json::number(limit, "percent");
    if (!percent) return std::nullopt;
    auto model = json::path(limit, {"scope", "model"});
    if (!model) return std::nullopt;
    auto name = json::string(*model, "display_name");
    if (!name || name->empty() || repeatsFixedWindow(*name, gathered)) return std::nullopt;
    // A missing or unreadable reset time leaves that field empty and does not cost the window.
    return QuotaWindow{QuotaWindow::Provider::claude, QuotaWindow::Kind::weeklyModel, *percent, resetTime(limit),
                       std::string(*name)};
}

}  // namespace

std::optional<ClaudeQuota> ClaudeQuota::parse(std::string_view bytes) {
    json::Parser parser;
    auto root = parser.parse(bytes);
    if (!root) return std::nullopt;
    auto top = json::asObject(*root);
    if (!top) return std::nullopt;

    ClaudeQuota quota;
    static constexpr std::pair<std::string_view, QuotaWindow::Kind> kFixed[] = {
        {"five_hour", QuotaWindow::Kind::session},
        {"seven_day", QuotaWindow::Kind::weekly},
        {"seven_day_opus", QuotaWindow::Kind::weeklyOpus},
        {"seven_day_sonnet", QuotaWindow::Kind::weeklySonnet},
    };
    for (const auto& [key, kind] : kFixed) {
        auto w = json::object(*top, key);
        if (!w) continue;
        auto utilization = json::number(*w, "utilization");
        if (!utilization) continue;
        quota.windows.push_back({QuotaWindow::Provider::claude, kind, *utilization, resetTime(*w), std::nullopt});
    }

    if (auto limits = json::onlyObjects(*top, "limits")) {
        for (const auto& limit : *limits) {
            // The list passed in grows with each window added here, but the repeat check looks
            // only at the fixed Opus and Sonnet kinds, so two limits with the same model name are
            // both kept.
            if (auto w = modelWindow(limit, quota.windows)) quota.windows.push_back(std::move(*w));
        }
    }
    if (quota.windows.empty()) return std::nullopt;

    auto extra = json::object(*top, "extra_usage");
    if (extra && json::isTrue(*extra, "is_enabled")) {
        quota.extraUsageEnabled = true;
        // Amounts count in hundredths unless the answer says otherwise.
        const auto places = json::integer(*extra, "decimal_places").value_or(2);
        // With 2 places the divisor is 100 and 1250 reads as 12.5; with 0 places it is 1 and the
        // amount stays as sent.
        const double divisor = std::pow(10.0, static_cast<double>(places));
        if (auto used = json::number(*extra, "used_credits")) quota.extraUsageUsed = *used / divisor;
        if (auto limit = json::number(*extra, "monthly_limit")) quota.extraUsageLimit = *limit / divisor;
        if (auto currency = json::string(*extra, "currency")) quota.extraUsageCurrency = std::string(*currency);
    }
    return quota;
}

}  // namespace orvane
