// The first-run tour: a card of thirteen pages over the whole window that
// shows the features one page at a time, then the agent tools and the
// notification status. Its page and direction are a TourNavigation; the
// buttons, the dots and the keys ask it, and the page slides in from the
// side the direction says. Every showing starts anew at page 0; the owner
// removes it when `onFinish` runs (Skip, Escape, or the last page's button).
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/settings/notification_settings.hpp"
#include "core/settings/tour_navigation.hpp"

class QAbstractButton;
class QLabel;
class QPushButton;

namespace orvane {

class AppStore;
class ToolsManager;

struct WelcomeTourSources {
    // The agent tools' states for the tools page; its rows stay empty without.
    QPointer<ToolsManager> tools;
    // For the rows' sign-in action, which the tour does not offer.
    AppStore* store = nullptr;
    // Reads the notification status: nothing when no notification service
    // can be reached. Unset, no service is ever found.
    std::function<std::optional<NotificationStatus>()> readNotificationStatus;
    // Opens the desktop's notification settings; unset when none is known,
    // and the button that would open them is not offered.
    std::function<void()> openNotificationSettings;
};

class Notifier;

// What the tour reads on this desktop: the tools, and the notification
// status from the notifier's bus (nothing without a notifier); the
// desktop's own notification settings when a known program for them is
// installed.
[[nodiscard]] WelcomeTourSources desktopTourSources(ToolsManager* tools, Notifier* notifier);

class TourDots;

class WelcomeTour : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 760;
    static constexpr int kCardHeight = 560;
    static constexpr int kPadding = 28;
    // A slide with a fade, for the platform's spring.
    static constexpr int kSlideMilliseconds = 340;

    WelcomeTour(WelcomeTourSources sources, std::function<void()> onFinish, QWidget* parent = nullptr);
    ~WelcomeTour() override;

    [[nodiscard]] const TourNavigation& navigation() const { return nav_; }
    [[nodiscard]] QRect cardRect() const;
    // The page shown; the one leaving, while it slides out, is not it.
    [[nodiscard]] QWidget* page() const { return page_; }
    [[nodiscard]] QWidget* pageArea() const { return pageArea_; }
    [[nodiscard]] QPushButton* skipButton() const { return skip_; }
    [[nodiscard]] QPushButton* backButton() const { return back_; }
    [[nodiscard]] QPushButton* primaryButton() const { return primary_; }
    [[nodiscard]] TourDots* dots() const { return dots_; }

    // The notification status as last read; none before the first read
    // answered and when no service was found.
    [[nodiscard]] bool notificationStatusRead() const { return notifRead_; }
    [[nodiscard]] std::optional<NotificationStatus> notificationStatus() const { return notifStatus_; }
    [[nodiscard]] bool canOpenNotificationSettings() const { return bool(sources_.openNotificationSettings); }
    [[nodiscard]] const WelcomeTourSources& sources() const { return sources_; }

    void goTo(int target);
    void advance();
    void nextPage();
    void previousPage();
    void finish();

    void refreshNotificationStatus();
    // Nothing on Linux asks for a permission: the status is read again.
    void requestNotifications();
    void openNotificationSettings();

signals:
    void notificationStatusChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The backdrop closes nothing, and nothing under it takes the pointer.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void apply(TourNavigation::Effect effect);
    void showPage(bool animate);
    void syncChrome();
    void placeCard();

    WelcomeTourSources sources_;
    std::function<void()> onFinish_;
    TourNavigation nav_;
    std::optional<NotificationStatus> notifStatus_;
    bool notifRead_ = false;
    bool finished_ = false;

    QWidget* card_;
    QWidget* pageArea_;
    QPointer<QWidget> page_;
    QPushButton* skip_;
    QPushButton* back_;
    QPushButton* primary_;
    TourDots* dots_;
};

// One dot per page, the current one wide and in the accent colour; a click
// on a dot asks for its page.
class TourDots : public QWidget {
    Q_OBJECT
public:
    explicit TourDots(QWidget* parent = nullptr);
    void setCurrent(int step);
    [[nodiscard]] int current() const { return current_; }
    [[nodiscard]] QRect dotRect(int index) const;
    [[nodiscard]] QSize sizeHint() const override;

signals:
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int current_ = 0;
};

}  // namespace orvane
