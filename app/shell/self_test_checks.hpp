// The layout self-test's verifications and report: a PASS or FAIL line, a
// session's state in four lines, and the looks at the window's
// terminal containers (where the visible ones are, whether two overlap,
// whether each holds exactly one terminal, whether anything overflows one,
// and a plain dump). Each writes its findings as "[selftest] " lines to the
// output; none changes the window, the views or the store.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/uuid.hpp"
#include "core/shell/layout_checks.hpp"

class QWidget;

namespace orvane {

class AppStore;
class SessionController;

class SelfTestChecks {
public:
    using Output = std::function<void(const std::string& line)>;

    struct ContainerRecord {
        std::string name;
        LayoutRect rect;
    };

    // `window` is asked at each look (none: no window).
    SelfTestChecks(std::function<QWidget*()> window, Output output);

    void check(std::string_view label, bool ok) const;
    void dumpState(const AppStore& store, const Uuid& projectID, SessionController* session,
                   std::string_view label) const;

    // The containers shown in the window, with DERIVE lines for subviews
    // that do not fill theirs.
    [[nodiscard]] std::vector<ContainerRecord> visibleContainerFrames() const;
    // True without a window.
    [[nodiscard]] bool noOverlap(std::string_view label) const;
    // False, silently, without a window; hidden containers count.
    [[nodiscard]] bool containersHealthy(std::string_view label) const;
    [[nodiscard]] bool clipIntact(std::string_view label) const;
    void dumpContainers() const;

    // The session's terminal view is in a window.
    [[nodiscard]] static bool attached(const SessionController& session);

private:
    [[nodiscard]] QWidget* root() const;

    std::function<QWidget*()> window_;
    Output output_;
};

}  // namespace orvane
