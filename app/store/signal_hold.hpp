// Holds an owner's change signal back while an edit that spans several
// owners runs, so each owner's signal goes out once, after the whole edit,
// when every owner already shows its outcome.
#pragma once

namespace orvane {

class SignalHold {
public:
    void hold() { ++depth_; }
    // True when the outermost hold ends with a change held back: the owner
    // emits then.
    [[nodiscard]] bool release() {
        if (depth_ == 0 || --depth_ > 0) return false;
        const bool held = pending_;
        pending_ = false;
        return held;
    }
    // True when the owner is to emit now; else the change waits for release.
    [[nodiscard]] bool pass() {
        if (depth_ == 0) return true;
        pending_ = true;
        return false;
    }
    [[nodiscard]] bool held() const { return depth_ > 0; }

private:
    int depth_ = 0;
    bool pending_ = false;
};

}  // namespace orvane
