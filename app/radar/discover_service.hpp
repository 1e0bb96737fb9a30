// The Radar's repository search: pages of GitHub's repository search by
// filter combination or search text, kept in memory and in
// discover-cache.json in the data folder, fresh for 900 s; and the clone of a
// repository into ~/dev, added as a project. Nothing runs on a timer: views
// call load, refresh and search. The cache is written off the main thread.
// Errors are kept per page key, so a fetch of
// one key never clears another's failure.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/time.hpp"
#include "core/radar/discover_query.hpp"
#include "core/radar/repo_filters.hpp"
#include "core/radar/trending_repo.hpp"

class QNetworkAccessManager;

namespace orvane::DiscoverService {

struct Options {
    QUrl apiBase = QUrl(QStringLiteral("https://api.github.com"));
    std::filesystem::path cacheFile;  // empty: none, nothing kept on disk
    std::function<Date()> clock;      // empty: the system clock
    std::optional<TimeZone> zone;     // none: UTC
    std::string home;                 // where ~/dev is; empty: no clones
    std::chrono::milliseconds timeLimit{60000};
    std::chrono::milliseconds cloneTimeLimit{std::chrono::minutes(10)};
    // The environment a clone's git starts from.
    std::vector<std::string> gitEnvironment;
    // Tests clone a local bare repository: the record's url is then taken as
    // it is, in place of the GitHub address rule.
    bool acceptLocalCloneSource = false;
};

class Service : public QObject {
    Q_OBJECT
public:
    explicit Service(Options options = {}, QObject* parent = nullptr);
    // Waits for the cache writes still queued.
    ~Service() override;

    [[nodiscard]] const Pages& pages() const { return pages_; }
    [[nodiscard]] const Page* page(const std::string& key) const;
    [[nodiscard]] bool isLoading(const std::string& key) const { return loadingKeys_.contains(key); }
    [[nodiscard]] const std::set<std::string>& loadingKeys() const { return loadingKeys_; }
    // The localised message of the key's last failure, none after a success
    // or while a new fetch of it runs.
    [[nodiscard]] std::optional<std::string> error(const std::string& key) const;
    [[nodiscard]] std::optional<CloneState> cloneState(std::int64_t id) const;

    // Fetches unless a page of less than 900 s is stored for the key.
    void load(RepoCategory category, TimeRange range, SortMode sort, ModelFilter model);
    // Fetches whatever is stored.
    void refresh(RepoCategory category, TimeRange range, SortMode sort, ModelFilter model);
    // A search of at least 2 characters after trimming; fresh pages are kept.
    void search(const std::string& text);

    // Adds a finished clone as a project: false when the folder is refused.
    using AddProject = std::function<bool(const std::string& path)>;
    // Clones into ~/dev/<name> unless a clone of it is running or done.
    void clone(const TrendingRepo& repo, AddProject addProject);

    [[nodiscard]] std::string pageKey(RepoCategory category, TimeRange range, SortMode sort, ModelFilter model) const;
    [[nodiscard]] const std::filesystem::path& cacheFile() const { return cacheFile_; }

signals:
    // A page, the loading mark or the error of this key changed.
    void keyChanged(const QString& key);
    void cloneStateChanged(qint64 id);

private:
    void fetch(const Request& request);
    void finish(const std::string& key, int status, const QByteArray& body, bool answered);
    void saveCache();
    void setCloneState(std::int64_t id, CloneState state);
    [[nodiscard]] Date now() const;

    Options options_;
    std::filesystem::path cacheFile_;
    TimeZone zone_;
    QNetworkAccessManager* network_;
    Pages pages_;
    std::set<std::string> loadingKeys_;
    std::map<std::string, std::string> errors_;
    std::map<std::int64_t, CloneState> cloneStates_;
    // One thread, so writes land in the order they were made.
    QThreadPool writer_;
};

}  // namespace orvane::DiscoverService
