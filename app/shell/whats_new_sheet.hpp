// The release notes of a newly installed version, in a sheet over the
// window: the notes page from the update site on the sheet's own dark
// background, a spinner while it loads, and the version with a short word
// when it cannot be loaded. However the sheet closes, the version counts as
// seen. The page is shown as rich text with no scripts and nothing loaded
// beyond the page itself; its links open in the browser.
#pragma once

#include <QDialog>
#include <QTextBrowser>
#include <QUrl>

#include <chrono>
#include <functional>

#include "app/net/update_service.hpp"

class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QStackedLayout;

namespace orvane {

class SmallSpinner;

// Loads nothing of its own: images, style sheets and frames the page names
// stay out.
class ReleaseNotesBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

struct WhatsNewSheetOptions {
    std::chrono::milliseconds timeLimit{60000};
    // The browser for the page's links; the desktop's when empty.
    std::function<void(const QUrl&)> openUrl;
};

class WhatsNewSheet : public QDialog {
    Q_OBJECT
public:
    enum class LoadState { loading, ready, failed };

    WhatsNewSheet(const WhatsNewPage& page, QWidget* window, WhatsNewSheetOptions options = {});

    [[nodiscard]] LoadState state() const { return state_; }
    [[nodiscard]] QTextBrowser* page() const { return browser_; }
    [[nodiscard]] QPushButton* goButton() const { return go_; }

signals:
    // Once, whichever way the sheet closed.
    void seen();

protected:
    void done(int result) override;

private:
    void setState(LoadState state);

    WhatsNewSheetOptions options_;
    QUrl url_;
    LoadState state_ = LoadState::loading;
    bool seen_ = false;
    QNetworkAccessManager* network_;
    QStackedLayout* content_;
    ReleaseNotesBrowser* browser_;
    SmallSpinner* spinner_;
    QWidget* failed_;
    QPushButton* go_;
};

}  // namespace orvane
