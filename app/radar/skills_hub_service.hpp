// The Radar's skills catalogue: the views and searches of the product web
// site's skills endpoint, its curated publishers and a security audit per
// skill, kept in memory and in skillshub-cache.json; and the skills
// installed in ~/.claude/skills. Lists are fresh for 900 s, audits a day.
// Cache writes are coalesced to one a second and made off the main thread.
// Errors are kept per key ("curated" for the publishers). The install command
// is only built here; the store runs it after the screen's confirmation.
#pragma once

#include <QFuture>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/radar/skills_hub.hpp"

class QNetworkAccessManager;

namespace orvane::SkillsHubService {

struct Options {
    // The product web site, whose "/api/skills" answers; empty: the build's
    // product-site setting. An address that is not HTTPS (or loopback HTTP)
    // is never fetched.
    QUrl siteBase;
    std::filesystem::path cacheFile;  // empty: none, nothing kept on disk
    std::function<Date()> clock;      // empty: the system clock
    std::string home;                 // where .claude/skills is; empty: none installed
    std::chrono::milliseconds timeLimit{20000};
    std::chrono::milliseconds saveDelay{1000};
};

class Service : public QObject {
    Q_OBJECT
public:
    explicit Service(Options options = {}, QObject* parent = nullptr);
    // Writes what is still waiting for the coalesced save.
    ~Service() override;

    [[nodiscard]] const Page* page(const std::string& key) const;
    [[nodiscard]] const std::vector<HubPublisher>& publishers() const { return cache_.publishers; }
    [[nodiscard]] std::optional<Date> publishersRefreshedAt() const { return cache_.publishersRefreshedAt; }
    [[nodiscard]] const SkillAuditRecord* audit(const std::string& skillID) const;
    [[nodiscard]] const std::set<std::string>& installedSlugs() const { return installedSlugs_; }
    [[nodiscard]] bool isLoading(const std::string& key) const { return loadingKeys_.contains(key); }
    [[nodiscard]] const std::set<std::string>& loadingKeys() const { return loadingKeys_; }
    [[nodiscard]] std::optional<std::string> error(const std::string& key) const;
    [[nodiscard]] bool auditInFlight(const std::string& skillID) const { return auditsInFlight_.contains(skillID); }

    void loadIfNeeded(SkillsHubView view);
    void reload(SkillsHubView view);
    void search(const std::string& text);
    void ensureAudit(const HubSkill& skill);
    void refreshInstalled();
    [[nodiscard]] static std::optional<std::string> installCommandFor(const HubSkill& skill) {
        return installCommand(skill);
    }

    [[nodiscard]] const std::filesystem::path& cacheFile() const { return cacheFile_; }

signals:
    // A page, the loading mark or the error of this key changed ("curated": the publishers).
    void keyChanged(const QString& key);
    void auditChanged(const QString& skillID);
    void installedChanged();

private:
    void fetchPage(const PageRequest& request);
    void fetchPublishers();
    void get(const std::string& suffix, std::function<void(std::optional<QByteArray>)> done);
    void scheduleSave();
    void writeNow();
    [[nodiscard]] Date now() const;

    Options options_;
    std::filesystem::path cacheFile_;
    QNetworkAccessManager* network_;
    DiskCache cache_;
    std::set<std::string> installedSlugs_;
    std::set<std::string> loadingKeys_;
    std::set<std::string> auditsInFlight_;
    std::map<std::string, std::string> errors_;
    QTimer saveTimer_;
    QFuture<void> writing_;
    bool dirty_ = false;
};

}  // namespace orvane::SkillsHubService
