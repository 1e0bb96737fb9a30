/*
 * Turns optional texts into a seed, a count and a switch, draws the steps of a random run, and
 * words its report lines. A step comes from the generator, whose state moves with each draw, and
 * from a snapshot that is only read. How many draws a step takes depends on the operation and on
 * what the snapshot holds, so a replay needs the same seed, the same succession of snapshots and
 * the draws kept in their present order. The step is returned as plain data for the caller to act
 * on.
 */
#include "core/shell/fuzz_operations.hpp"

#include <charconv>

namespace orvane {

namespace {

// Reads the whole text as one number of type T or gives nothing; the callers put their default in
// its place with value_or.
template <typename T>
std::optional<T> parseDecimal(std::optional<std::string_view> value) {
    if (!value || value->empty()) return std::nullopt;
    std::string_view text = *value;
    // A sign of "+" is allowed, as the platform's integer parsing allows it;
    // from_chars takes a minus sign only.
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    T out{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars stops at the first character it cannot use, so the end is compared as well:
    // "150x" is refused, not read as 150. A number too large for T comes back as an error, and so
    // does a minus sign when T is unsigned.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return out;
}

// The span is spelled out because the template cannot deduce T from a vector. An empty list costs
// no draw and leaves the generator's state as it was.
std::optional<Uuid> randomOf(FuzzGenerator& generator, const std::vector<Uuid>& items) {
    return generator.randomElement(std::span<const Uuid>(items));
}

}  // namespace

std::uint64_t fuzzSeedFrom(std::optional<std::string_view> value) {
    return parseDecimal<std::uint64_t>(value).value_or(defaultFuzzSeed);
}

std::int64_t fuzzCountFrom(std::optional<std::string_view> value) {
    const std::int64_t count = parseDecimal<std::int64_t>(value).value_or(defaultFuzzCount);
    return count < 0 ? 0 : count;
}

bool diagnosticSwitchOn(std::optional<std::string_view> value) { return value && *value == "1"; }

std::string_view caseName(PaneDropZone zone) {
    switch (zone) {
        case PaneDropZone::center: return "center";
        case PaneDropZone::leading: return "leading";
        case PaneDropZone::trailing: return "trailing";
        case PaneDropZone::top: return "top";
        case PaneDropZone::bottom: return "bottom";
    }
    return "center";
}

FuzzStep nextFuzzStep(FuzzGenerator& g, const FuzzSnapshot& s, std::int64_t index) {
    FuzzStep step;
    // The remainder is cast straight to the enumeration, so 13 has to match the number of
    // enumerators, and their order decides which operation a seed yields.
    step.operation = static_cast<FuzzOperation>(g.next() % 13);
    // This exit and the next return the step with its operation set and acts still false; the
    // label alone tells the two apart.
    auto noop = [&] {
        step.label = "noop";
        return step;
    };
    auto nothing = [&] {
        step.label = "?";
        return step;
    };
    auto acting = [&](std::string label) {
        step.label = std::move(label);
        step.acts = true;
    };
    switch (step.operation) {
        case FuzzOperation::split: {
            // The limit is tested before the split, so 5 leaves still allow one more and 6 give a
            // noop. No leaf has been drawn at that point.
            if (s.leaves.size() > fuzzMaximumLeaves) return noop();
            const auto leaf = randomOf(g, s.leaves);
            if (!leaf) return nothing();
            step.leaf = *leaf;
            step.axis = g.next() % 2 == 0 ? PaneAxis::horizontal : PaneAxis::vertical;
            acting("split");
            break;
        }
        case FuzzOperation::closePane: {
            if (s.leaves.size() < 2) return noop();
            const auto leaf = randomOf(g, s.leaves);
            if (!leaf) return nothing();
            step.leaf = *leaf;
            acting("closePane");
            break;
        }
        case FuzzOperation::preset:
            step.preset = static_cast<FuzzPreset>(g.next() % 5);
            acting("preset");
            break;
        case FuzzOperation::select: {
            const auto session = randomOf(g, s.aliveSessions);
            if (!session) return nothing();
            step.session = *session;
            acting("select");
            break;
        }
        case FuzzOperation::launch:
            if (s.sessions.size() > fuzzMaximumSessions) return noop();
            // May be nothing when no leaf is empty; the launch acts all the same.
            step.pendingLeaf = s.firstEmptyLeaf;
            step.title = "fuzz" + std::to_string(index);
            acting("launch");
            break;
        case FuzzOperation::closeSession: {
            if (s.sessions.size() < 2) return noop();
            const auto session = randomOf(g, s.sessions);
            if (!session) return nothing();
            step.session = *session;
            acting("closeSession");
            break;
        }
        case FuzzOperation::fractions: {
            // At least two children are needed because the rest is divided by n - 1 below.
            if (!s.rootSplit || s.rootChildCount < 2) return nothing();
            const std::size_t n = s.rootChildCount;
            // f runs from 0.12 to 0.87 in steps of 0.01, and the other children share the rest
            // equally: with 3 children and a remainder of 38, f is 0.50 and the others get 0.25
            // each, so the sum stays 1 up to rounding.
            const double f = 0.12 + static_cast<double>(g.next() % 76) / 100.0;
            step.leaf = *s.rootSplit;
            step.fractions.assign(n, (1.0 - f) / static_cast<double>(n - 1));
            step.fractions.front() = f;
            acting("fractions");
            break;
        }
        case FuzzOperation::radar:
            step.turnOn = !s.radarShown;
            acting(step.turnOn ? "radar on" : "radar off");
            break;
        case FuzzOperation::switchProject:
            step.turnOn = !s.currentIsMainProject;
            acting("switchProject");
            break;
        case FuzzOperation::resize:
            if (!s.hasWindow || !s.hasScreen) return nothing();
            // The width falls in 900 to 1299 and the height in 560 to 859; the width takes the
            // first draw.
            step.width = 900 + static_cast<int>(g.next() % 400);
            step.height = 560 + static_cast<int>(g.next() % 300);
            acting("resize");
            break;
        case FuzzOperation::zoom:
            // Unlike a resize, a zoom without a window keeps its own label and is just marked as
            // not acting.
            step.label = "zoom";
            step.acts = s.hasWindow;
            break;
        case FuzzOperation::moveSession: {
            const auto session = randomOf(g, s.sessions);
            if (!session) return nothing();
            const auto leaf = randomOf(g, s.leaves);
            if (!leaf) return nothing();
            step.session = *session;
            step.leaf = *leaf;
            acting("moveSession");
            break;
        }
        case FuzzOperation::insertSession: {
            if (s.leaves.size() > fuzzMaximumLeaves) return noop();
            const auto session = randomOf(g, s.sessions);
            if (!session) return nothing();
            const auto leaf = randomOf(g, s.leaves);
            if (!leaf) return nothing();
            static constexpr PaneDropZone zones[] = {PaneDropZone::leading, PaneDropZone::trailing, PaneDropZone::top,
                                                     PaneDropZone::bottom, PaneDropZone::center};
            step.session = *session;
            step.leaf = *leaf;
            step.zone = zones[g.next() % 5];
            acting("insertSession(" + std::string(caseName(step.zone)) + ")");
            break;
        }
    }
    return step;
}

std::string fuzzSeedLine(std::uint64_t seed, std::int64_t count) {
    return "[selftest] fuzz seed=" + std::to_string(seed) + " ops=" + std::to_string(count);
}

std::string fuzzHistoryEntry(std::int64_t index, std::string_view label) {
    return "#" + std::to_string(index) + " " + std::string(label);
}

std::string fuzzGlitchLine(std::int64_t index, std::string_view label) {
    return "[selftest] fuzz: glitch transitoire résorbé à l'op #" + std::to_string(index) + " (" + std::string(label) +
           ")";
}

std::string fuzzPersistentFailureLine(std::span<const std::string> history) {
    std::string line = "[selftest] FUZZ FAIL PERSISTANT après : ";
    // With 15 entries the loop starts at 3 and writes entries 3 to 14; with 12 or fewer it starts
    // at 0.
    const std::size_t from = history.size() > 12 ? history.size() - 12 : 0;
    for (std::size_t i = from; i < history.size(); ++i) {
        if (i > from) line += " → ";
        line += history[i];
    }
    return line;
}

std::string fuzzSummaryLabel(std::int64_t count, std::uint64_t seed) {
    return "scénario G — fuzz " + std::to_string(count) + " ops sans chevauchement (seed " + std::to_string(seed) + ")";
}

}  // namespace orvane
