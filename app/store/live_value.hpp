// A value one service publishes and several views read: the value and a
// change signal, so a view does not depend on the service that feeds it
// (and shows its empty form while nothing does).
#pragma once

#include <QObject>

#include <optional>
#include <vector>

#include "core/activity/usage/quota_window.hpp"

namespace orvane {

class LiveNumber : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] const std::optional<double>& value() const { return value_; }
    void set(std::optional<double> value) {
        // NaN never equals itself: compare presence and bits the plain way.
        if (value_.has_value() == value.has_value() && (!value || *value_ == *value)) return;
        value_ = value;
        emit changed();
    }
signals:
    void changed();

private:
    std::optional<double> value_;
};

// Every quota window of the latest readings (reset ones too: readers decide
// at their own moment which have reset).
class LiveQuotaWindows : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] const std::vector<QuotaWindow>& windows() const { return windows_; }
    void set(std::vector<QuotaWindow> windows) {
        if (windows == windows_) return;
        windows_ = std::move(windows);
        emit changed();
    }
signals:
    void changed();

private:
    std::vector<QuotaWindow> windows_;
};

}  // namespace orvane
