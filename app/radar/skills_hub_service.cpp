/*
 * Answers the skills screen from a cache and goes to the web only for what is missing or stale.
 * The load, search and audit calls check the stored age, then go through get, whose answer is
 * decoded, put into cache_ with the current time, marked for saving and announced by a signal.
 * loadingKeys_ and auditsInFlight_ hold the requests under way, so a second call for the same key
 * sends nothing. The background writer works on a copy of cache_, so the cache needs no lock.
 */
#include "app/radar/skills_hub_service.hpp"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QtConcurrent>

#include <system_error>

#include "app/net/http_fetch.hpp"
#include "app/platform/application_identity.hpp"
#include "app/platform/files.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/radar/discover_query.hpp"

namespace orvane::SkillsHubService {
namespace {

constexpr std::size_t cacheCap = std::size_t{64} << 20;


bool isFresh(Date at, Date now, double window) { return DiscoverService::isFresh(at, now, window); }

}  // namespace

// A cache file that cannot be read within cacheCap or cannot be decoded leaves cache_ empty, and
// the first load then fetches. The installedChanged that refreshInstalled may emit here reaches
// nobody, since nothing can be connected yet, so a new owner reads installedSlugs() itself.
Service::Service(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    if (options_.siteBase.isEmpty()) options_.siteBase = QUrl(QString::fromLatin1(defaultProductSite()));
    cacheFile_ = options_.cacheFile;
    const BoundedRead read = readFileBounded(cacheFile_, cacheCap);
    if (read.status == BoundedRead::Status::ok) {
        if (auto decoded = decodeCache(read.bytes)) cache_ = std::move(*decoded);
    }
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(static_cast<int>(options_.saveDelay.count()));
    connect(&saveTimer_, &QTimer::timeout, this, &Service::writeNow);
    refreshInstalled();
}

// The running write is waited for first, or it could finish after this one and put an older cache
// on disk. dirty_ is set only when something changed after the last copy was taken.
Service::~Service() {
    writing_.waitForFinished();
    if (dirty_ && !cacheFile_.empty()) (void)replaceFileAtomically(cacheFile_, encodeCache(cache_), Durability::cache);
}

Date Service::now() const { return options_.clock ? options_.clock() : orvane::now(); }

const Page* Service::page(const std::string& key) const {
    const auto found = cache_.pages.find(key);
    return found == cache_.pages.end() ? nullptr : &found->second;
}

const SkillAuditRecord* Service::audit(const std::string& skillID) const {
    const auto found = cache_.audits.find(skillID);
    return found == cache_.audits.end() ? nullptr : &found->second;
}

std::optional<std::string> Service::error(const std::string& key) const {
    const auto found = errors_.find(key);
    if (found == errors_.end()) return std::nullopt;
    return found->second;
}

void Service::loadIfNeeded(SkillsHubView view) {
    if (view == SkillsHubView::verified) {
        // An empty list is asked for again, however recent.
        if (cache_.publishersRefreshedAt && !cache_.publishers.empty() &&
            isFresh(*cache_.publishersRefreshedAt, now(), pageFreshSeconds)) {
            return;
        }
        fetchPublishers();
        return;
    }
    const Page* stored = page(viewKey(view));
    if (stored != nullptr && isFresh(stored->refreshedAt, now(), pageFreshSeconds)) return;
    reload(view);
}

// Asks whatever the stored age, though a request already running for the key still stands in for a
// new one. A view for which viewRequest gives nothing is served by the publishers' list.
void Service::reload(SkillsHubView view) {
    if (const auto request = viewRequest(view)) {
        fetchPage(*request);
    } else {
        fetchPublishers();
    }
}

void Service::search(const std::string& text) {
    const auto request = searchRequest(text);
    if (!request) return;
    const Page* stored = page(request->key);
    if (stored != nullptr && isFresh(stored->refreshedAt, now(), pageFreshSeconds)) return;
    fetchPage(*request);
}

// Hands done the body of a 200 answer and nullopt for every other outcome, so callers see a single
// kind of failure.
void Service::get(const std::string& suffix, std::function<void(std::optional<QByteArray>)> done) {
    QUrl url = options_.siteBase;
    QString path = url.path();
    // A base path of /shop/ gives /shop/api/skills, and an empty one /api/skills; without the chop
    // the first would hold a double slash.
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QStringLiteral("/api/skills"));
    // setQuery takes the query without a leading question mark, so the suffix's first character is
    // cut off. The suffix must not be empty, as substr(1) would throw.
    url.setQuery(QString::fromStdString(suffix.substr(1)), QUrl::StrictMode);
    HttpFetch::Limits limits;
    limits.timeLimit = options_.timeLimit;
    HttpFetch::get(*network_, url, this, [done = std::move(done)](HttpFetch::Result result) {
        const bool ok = result.outcome == HttpFetch::Result::Outcome::answered && result.status == 200;
        done(ok ? std::optional(std::move(result.body)) : std::nullopt);
    }, limits);
}

void Service::fetchPage(const PageRequest& request) {
    if (loadingKeys_.contains(request.key)) return;
    loadingKeys_.insert(request.key);
    errors_.erase(request.key);
    emit keyChanged(qs(request.key));
    get(request.suffix, [this, key = request.key](std::optional<QByteArray> body) {
        loadingKeys_.erase(key);
        auto skills = body ? decodePageAnswer(std::string_view(body->constData(), static_cast<std::size_t>(body->size())))
                           : std::nullopt;
        if (skills) {
            cache_.pages.insert_or_assign(key, Page{std::move(*skills), now()});
            scheduleSave();
        } else if (!cache_.pages.contains(key)) {
            // Only a key with nothing stored gets an error; otherwise the older page stays in
            // place and just the loading mark goes.
            errors_[key] = L10n::t("discover.networkError");
        }
        emit keyChanged(qs(key));
    });
}

void Service::fetchPublishers() {
    const std::string key(curatedKey);
    if (loadingKeys_.contains(key)) return;
    loadingKeys_.insert(key);
    errors_.erase(key);
    emit keyChanged(qs(key));
    get(publishersSuffix(), [this, key](std::optional<QByteArray> body) {
        loadingKeys_.erase(key);
        auto publishers =
            body ? decodePublishersAnswer(std::string_view(body->constData(), static_cast<std::size_t>(body->size())))
                 : std::nullopt;
        if (publishers) {
            cache_.publishers = trimPublishers(std::move(*publishers));
            cache_.publishersRefreshedAt = now();
            scheduleSave();
        } else if (cache_.publishers.empty()) {
            errors_[key] = L10n::t("discover.networkError");
        }
        emit keyChanged(qs(key));
    });
}

void Service::ensureAudit(const HubSkill& skill) {
    const SkillAuditRecord* stored = audit(skill.id);
    if (stored != nullptr && isFresh(stored->fetchedAt, now(), auditFreshSeconds)) return;
    if (auditsInFlight_.contains(skill.id)) return;
    auditsInFlight_.insert(skill.id);
    get(auditSuffix(skill.id), [this, id = skill.id](std::optional<QByteArray> body) {
        auditsInFlight_.erase(id);
        auto entries =
            body ? decodeAuditAnswer(std::string_view(body->constData(), static_cast<std::size_t>(body->size())))
                 : std::nullopt;
        // A failed audit is silent: no record, no error and no signal. The next ensureAudit asks
        // again.
        if (!entries) return;
        const AuditVerdict v = verdict(*entries);
        cache_.audits.insert_or_assign(id, SkillAuditRecord{v, std::move(*entries), now()});
        scheduleSave();
        emit auditChanged(qs(id));
    });
}

void Service::refreshInstalled() {
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(options_.home) / ".claude" / "skills";
    // No home: nothing is read relative to the working folder.
    for (std::filesystem::directory_iterator it(folder, error), end; !options_.home.empty() && !error && it != end;
         it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // A missing folder sets error and gives an empty list, so removing the folder clears the
    // earlier slugs.
    auto slugs = SkillsHubService::installedSlugs(names);
    if (slugs == installedSlugs_) return;
    installedSlugs_ = std::move(slugs);
    emit installedChanged();
}

void Service::scheduleSave() {
    dirty_ = true;
    // A running timer is not restarted, so steady changes cannot put the save off: with a 1000 ms
    // delay, changes at 0, 400 and 900 ms share one write at 1000 ms.
    if (!saveTimer_.isActive()) saveTimer_.start();
}

void Service::writeNow() {
    if (!dirty_ || cacheFile_.empty()) return;
    // One write at a time: the next waits for this one, so an older cache
    // never lands over a newer one.
    if (writing_.isRunning()) {
        saveTimer_.start();
        return;
    }
    // Cleared as the copy is taken, so a change made during the write sets it again and gets a
    // write of its own.
    dirty_ = false;
    writing_ = QtConcurrent::run([file = cacheFile_, cache = cache_] {
        (void)replaceFileAtomically(file, encodeCache(cache), Durability::cache);
    });
}

}  // namespace orvane::SkillsHubService
