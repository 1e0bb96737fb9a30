/*
 * Fetches repository pages over HTTP, keeps them by key in memory and in one cache file, and
 * clones repositories with git on a worker pool. A load or search stops at a fresh page, while a
 * refresh skips that test; all of them meet in fetch, whose reply goes to finish, which stores a
 * page or an error and signals the key. Clones run apart from this, with a state per repository
 * id. Work on the pools gets copies and touches none of the maps.
 */
#include "app/radar/discover_service.hpp"

#include <QNetworkAccessManager>
#include <QtConcurrent>

#include <system_error>

#include "app/git/git.hpp"
#include "app/net/http_fetch.hpp"
#include "app/platform/application_identity.hpp"
#include "app/platform/files.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/project.hpp"
#include "core/radar/repo_clone.hpp"

namespace orvane::DiscoverService {
namespace {

// A cache beyond this is not a cache of ours.
constexpr std::size_t cacheCap = std::size_t{256} << 20;

struct CloneOutcome {
    bool ok = false;
};

// Blocking, on git's pool: a destination that is already a checkout of the
// same address counts as cloned.
CloneOutcome runClone(const Git::Runner& git, const std::string& url, const std::string& destination,
                      bool allowLocal) {
    std::error_code error;
    const std::filesystem::path folder(destination);
    // git refuses to clone into a folder that has content, so an existing checkout is judged by
    // its origin instead: the same address is a success with nothing fetched, another one a
    // failure.
    if (std::filesystem::exists(folder / ".git", error)) {
        const Git::Output origin = git.run({"config", "--get", "remote.origin.url"}, destination);
        // git ends the address with a newline, which has to go before the comparison. The match is
        // exact, so an address ending in .git differs from the same one without it.
        std::string_view text = origin.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        return CloneOutcome{origin.status == 0 && text == url};
    }
    std::filesystem::create_directories(folder.parent_path(), error);
    const Git::Runner::Extra extra{{"GIT_ASKPASS="}, {}};
    const Git::Output out = git.run(cloneArguments(url, destination, allowLocal), folder.parent_path().string(), extra);
    return CloneOutcome{out.status == 0};
}

}  // namespace

Service::Service(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      zone_(options_.zone ? *options_.zone : TimeZone::utc()),
      network_(new QNetworkAccessManager(this)) {
    cacheFile_ = options_.cacheFile;
    // One thread runs the cache writes in the order they were queued, so an older copy of the
    // pages cannot overwrite a newer one.
    writer_.setMaxThreadCount(1);
    // Any failure leaves the pages empty and the file as it is.
    const BoundedRead read = readFileBounded(cacheFile_, cacheCap);
    if (read.status == BoundedRead::Status::ok) {
        if (auto decoded = decodePages(read.bytes)) pages_ = std::move(*decoded);
    }
}

Service::~Service() { writer_.waitForDone(); }

Date Service::now() const { return options_.clock ? options_.clock() : orvane::now(); }

// The pointer leads into pages_, and a later reply for the key changes the page behind it; read it
// at once rather than keep it.
const Page* Service::page(const std::string& key) const {
    const auto found = pages_.find(key);
    return found == pages_.end() ? nullptr : &found->second;
}

std::optional<std::string> Service::error(const std::string& key) const {
    const auto found = errors_.find(key);
    if (found == errors_.end()) return std::nullopt;
    return found->second;
}

std::optional<CloneState> Service::cloneState(std::int64_t id) const {
    const auto found = cloneStates_.find(id);
    if (found == cloneStates_.end()) return std::nullopt;
    return found->second;
}

std::string Service::pageKey(RepoCategory category, TimeRange range, SortMode sort, ModelFilter model) const {
    return DiscoverService::pageKey(category, range, sort, model);
}

void Service::load(RepoCategory category, TimeRange range, SortMode sort, ModelFilter model) {
    const Request request = filterRequest(category, range, sort, model, now(), zone_);
    const Page* stored = page(request.key);
    // A stale page stays in pages_ during the fetch, so it can be shown until the new one replaces
    // it.
    if (stored != nullptr && isFresh(stored->refreshedAt, now(), pageFreshSeconds)) return;
    fetch(request);
}

void Service::refresh(RepoCategory category, TimeRange range, SortMode sort, ModelFilter model) {
    fetch(filterRequest(category, range, sort, model, now(), zone_));
}

void Service::search(const std::string& text) {
    // Text that makes no request leaves everything as it was, with no signal.
    const auto request = searchRequest(text);
    if (!request) return;
    const Page* stored = page(request->key);
    if (stored != nullptr && isFresh(stored->refreshedAt, now(), pageFreshSeconds)) return;
    fetch(*request);
}

void Service::fetch(const Request& request) {
    // One request per key at a time: a second call returns here, and the reply under way serves
    // both.
    if (loadingKeys_.contains(request.key)) return;
    loadingKeys_.insert(request.key);
    errors_.erase(request.key);
    emit keyChanged(qs(request.key));

    QUrl url = options_.apiBase;
    QString path = url.path();
    // Without the cut, a base path of /api/ would give /api//search/repositories.
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QStringLiteral("/search/repositories"));
    // StrictMode mends nothing, so the query must arrive percent-encoded; a malformed one makes
    // the whole address invalid.
    url.setQuery(QString::fromStdString(searchQueryString(request)), QUrl::StrictMode);
    const HttpFetch::Headers headers = {
        {"Accept", "application/vnd.github+json"},
        {"User-Agent", QByteArray("Orvane/") + applicationVersion()},
    };
    HttpFetch::Limits limits;
    limits.timeLimit = options_.timeLimit;
    // The key is copied because the request belongs to the caller and may be gone when the reply
    // comes.
    HttpFetch::get(*network_, url, headers, this, [this, key = request.key](HttpFetch::Result result) {
        const bool answered = result.outcome == HttpFetch::Result::Outcome::answered;
        finish(key, answered ? result.status.value_or(0) : 0, result.body, answered);
    }, limits);
}

void Service::finish(const std::string& key, int status, const QByteArray& body, bool answered) {
    // Comes before the signal, so a slot that asks finds the key no longer loading and may fetch
    // it again.
    loadingKeys_.erase(key);
    const bool stored = pages_.contains(key);
    const auto networkFailure = [&] {
        // With an older page to show, a lost connection or an unreadable body passes without an
        // error. A rate limit or another status is recorded even then.
        if (!stored) errors_[key] = L10n::t("discover.networkError");
    };
    if (!answered) {
        networkFailure();
    } else if (status == 403 || status == 429) {
        errors_[key] = L10n::t("discover.rateLimited");
    } else if (status == 200) {
        if (auto repos = decodeSearchResult(std::string_view(body.constData(), static_cast<std::size_t>(body.size())))) {
            pages_.insert_or_assign(key, Page{std::move(*repos), now()});
            saveCache();
        } else {
            networkFailure();
        }
    } else {
        errors_[key] = formatText(L10n::t("discover.githubError"), {status});
    }
    emit keyChanged(qs(key));
}

// The job owns copies of the file name and of all pages, so pages_ may change while it encodes.
void Service::saveCache() {
    // A failed write keeps the pages in memory; the next success retries.
    // Encoding a large cache takes long, so it happens on the writer too.
    if (cacheFile_.empty()) return;
    (void)QtConcurrent::run(&writer_, [file = cacheFile_, pages = pages_] {
        (void)replaceFileAtomically(file, encodePages(pages), Durability::cache);
    });
}

void Service::setCloneState(std::int64_t id, CloneState state) {
    cloneStates_[id] = std::move(state);
    emit cloneStateChanged(static_cast<qint64>(id));
}

void Service::clone(const TrendingRepo& repo, AddProject addProject) {
    // A clone that runs or is done is not started again; a failed one may be.
    if (const auto state = cloneState(repo.id);
        state && (state->kind == CloneState::Kind::cloning || state->kind == CloneState::Kind::done)) {
        return;
    }
    const std::optional<std::string> url =
        options_.acceptLocalCloneSource && !repo.url.empty() ? std::optional(repo.url) : cloneURL(repo);
    const std::optional<std::string> destination = cloneDestination(options_.home, repo);
    if (!url || !destination) {
        setCloneState(repo.id, CloneState{CloneState::Kind::failed, {}, {}});
        return;
    }
    // Set before the job is queued, so a second call for the same repository stops at the test
    // above.
    setCloneState(repo.id, CloneState{CloneState::Kind::cloning, {}, {}});
    const Git::Runner git(options_.gitEnvironment, options_.cloneTimeLimit);
    const bool allowLocal = options_.acceptLocalCloneSource;
    const QFuture<CloneOutcome> future = QtConcurrent::run(
        Git::pool(), [git, url = *url, destination = *destination, allowLocal] {
            return runClone(git, url, destination, allowLocal);
        });
    Git::whenReady(future, this,
                   [this, id = repo.id, destination = *destination, addProject = std::move(addProject)](
                       CloneOutcome outcome) {
                       if (!outcome.ok) {
                           setCloneState(id, CloneState{CloneState::Kind::failed, {}, {}});
                           return;
                       }
                       // Asked last, once the checkout stands; a refusal turns the clone into a
                       // failure but leaves the folder on disk. The next try then finds .git with
                       // the same origin, skips the download and asks addProject again.
                       if (addProject && !addProject(destination)) {
                           const auto problem = projectPathProblem(destination);
                           // When the path shows no problem, the failure carries an empty message.
                           setCloneState(id, CloneState{CloneState::Kind::failed, {},
                                                        problem ? L10n::t(messageKey(*problem)) : std::string()});
                           return;
                       }
                       setCloneState(id, CloneState{CloneState::Kind::done, destination, {}});
                   });
}

}  // namespace orvane::DiscoverService
