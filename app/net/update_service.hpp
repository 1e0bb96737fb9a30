// The program's one door to updates. On Linux the package manager installs
// them; this service only reads the update feed (a JSON object with a
// "version") to tell of a newer one, and once per start decides whether the
// release notes of a newly installed version are offered. Nothing fetched
// is installed or run.
//
// The feed's address is the "updates.feed" setting, else the build's
// default; with neither, nothing is asked. The release notes lie beside
// the feed: for …/updates/appcast.xml and 1.4.0, …/updates/releases/1.4.0/index.html.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace orvane {

class SettingsStore;

// The notes page of one version, offered in the release-notes sheet.
struct WhatsNewPage {
    QString version;
    QUrl url;
    bool operator==(const WhatsNewPage&) const = default;
};

struct UpdateServiceOptions {
    // Empty: the build's version.
    QString currentVersion;
    // Empty: the build's feed address (used when the setting names none).
    QString defaultFeed;
    // Where a check by hand sends the new version's notes; the desktop's
    // browser when empty.
    std::function<void(const QUrl&)> openUrl;
    std::chrono::milliseconds probeTimeLimit{60000};
    std::chrono::milliseconds feedTimeLimit{30000};
};

class UpdateService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* feedKey = "updates.feed";
    static constexpr const char* automaticChecksKey = "updates.automaticChecks";
    static constexpr const char* automaticDownloadsKey = "updates.automaticDownloads";
    static constexpr const char* lastSeenVersionKey = "lastSeenVersion";

    using Options = UpdateServiceOptions;

    // Decides on the release notes, and checks the feed when the automatic
    // check is on, once the event loop runs.
    explicit UpdateService(SettingsStore& settings, Options options = {}, QObject* parent = nullptr);
    ~UpdateService() override;

    [[nodiscard]] QString currentVersion() const { return currentVersion_; }
    // The feed address in use; empty when there is none.
    [[nodiscard]] QUrl feed() const;

    // False while a read of the feed runs, and with no feed at all.
    [[nodiscard]] bool canCheckForUpdates() const;
    // A check the user asked for (the menu, "Check now"): a newer version
    // opens its notes page in the browser.
    void checkForUpdates();
    // A newer version that a check found (the automatic check only tells).
    [[nodiscard]] std::optional<QString> availableVersion() const { return availableVersion_; }

    // The automatic check; setting it sets the automatic downloads alike.
    [[nodiscard]] bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // The notes to offer now, for the sheet; none once shown.
    [[nodiscard]] const std::optional<WhatsNewPage>& whatsNew() const { return whatsNew_; }
    void clearWhatsNew();
    // The sheet has gone, however: this version's notes are not offered again.
    void markSeen();

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void availableVersionChanged();
    void whatsNewChanged();

private:
    enum class CheckKind { automatic, byHand };
    void checkWhatsNew();
    void readFeed(CheckKind kind);
    [[nodiscard]] QUrl notesPage(const QString& version) const;

    SettingsStore& settings_;
    Options options_;
    QString currentVersion_;
    QNetworkAccessManager* network_;
    bool reading_ = false;
    std::optional<QString> availableVersion_;
    std::optional<WhatsNewPage> whatsNew_;
};

}  // namespace orvane
