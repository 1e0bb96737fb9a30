/*
 * Loads the news in rounds: one request per channel feed and one per search term, all in flight
 * together, then a single step that publishes the result. refresh starts a round, feedDone and
 * searchDone gather the answers in working lists, and finishIfDone closes the round once both
 * sides have reported. Until then the published lists stay untouched, so views can keep showing
 * the old news. A failed request counts as an empty answer, which keeps the counters running down
 * to zero.
 */
#include "app/radar/news_service.hpp"

#include <QNetworkAccessManager>

#include "app/net/http_fetch.hpp"
#include "app/platform/files.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane::NewsService {
namespace {

// 16 shifted left by 20 bits is 16,777,216 bytes, or 16 MiB, the limit given for reading the cache
// file.
constexpr std::size_t cacheCap = std::size_t{16} << 20;

// Keeps a path the base already has: /mock/ and /api/v1/search give /mock/api/v1/search, with the
// double slash avoided by the chop. The query must arrive percent-encoded, as strict mode does not
// repair it.
QUrl withPath(const QUrl& base, const QString& path, const std::string& query) {
    QUrl url = base;
    QString basePath = url.path();
    if (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    url.setPath(basePath + path);
    url.setQuery(QString::fromStdString(query), QUrl::StrictMode);
    return url;
}

// Moves the body out of the result, so the result's body must not be used afterwards. Any status
// but 200 gives nothing.
std::optional<QByteArray> okBody(HttpFetch::Result& result) {
    if (result.outcome != HttpFetch::Result::Outcome::answered || result.status != 200) return std::nullopt;
    return std::move(result.body);
}

}  // namespace

Service::Service(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    cacheFile_ = options_.cacheFile;
    const BoundedRead read = readFileBounded(cacheFile_, cacheCap);
    // An unreadable or undecodable cache leaves the lists empty and refreshedAt_ unset, the same
    // state as a first start.
    if (read.status == BoundedRead::Status::ok) {
        if (auto cache = decodeCache(read.bytes)) {
            videos_ = std::move(cache->videos);
            stories_ = std::move(cache->stories);
            refreshedAt_ = cache->refreshedAt;
        }
    }
}

Date Service::now() const { return options_.clock ? options_.clock() : orvane::now(); }

void Service::refreshIfStale() {
    if (isStale(refreshedAt_, isEmpty(), now())) refresh();
}

void Service::refresh() {
    // One round at a time: the counters and working lists are shared, so a second round would mix
    // its answers with the first.
    if (loading_) return;
    loading_ = true;
    error_.reset();
    feedsPending_ = static_cast<int>(channels.size());
    storiesDone_ = false;
    newVideos_.clear();
    newStories_.clear();
    dayStories_.clear();
    // Sent after the state is reset, so a listener that calls refresh from here finds loading_ set
    // and returns at once.
    emit changed();

    HttpFetch::Limits limits;
    limits.timeLimit = options_.timeLimit;
    for (const Channel& channel : channels) {
        const QUrl url = withPath(options_.videoBase, QStringLiteral("/feeds/videos.xml"),
                                  "channel_id=" + std::string(channel.id));
        HttpFetch::get(*network_, url, this, [this, name = std::string(channel.name)](HttpFetch::Result result) {
            const auto body = okBody(result);
            feedDone(body ? parseFeed(std::string_view(body->constData(), static_cast<std::size_t>(body->size())), name)
                          : std::vector<AIVideo>{});
        }, limits);
    }
    searchWindow(24);
}

// Runs one search per term over the last given hours. refresh calls it with 24, and searchDone may
// call it again with 72.
void Service::searchWindow(int hours) {
    searchesPending_ = static_cast<int>(searchTerms.size());
    windowStories_.clear();
    const std::int64_t since = windowStart(now(), hours);
    HttpFetch::Limits limits;
    limits.timeLimit = options_.timeLimit;
    for (const std::string_view term : searchTerms) {
        const QUrl url = withPath(options_.storySearchBase, QStringLiteral("/api/v1/search"), searchQueryString(term, since));
        HttpFetch::get(*network_, url, this, [this, hours](HttpFetch::Result result) {
            const auto body = okBody(result);
            auto hits = body ? decodeSearchAnswer(std::string_view(body->constData(), static_cast<std::size_t>(body->size())))
                             : std::nullopt;
            searchDone(hours, hits ? std::move(*hits) : std::vector<HNStory>{});
        }, limits);
    }
}

void Service::feedDone(std::vector<AIVideo> videos) {
    newVideos_.insert(newVideos_.end(), std::make_move_iterator(videos.begin()), std::make_move_iterator(videos.end()));
    --feedsPending_;
    finishIfDone();
}

void Service::searchDone(int hours, std::vector<HNStory> stories) {
    windowStories_.insert(windowStories_.end(), std::make_move_iterator(stories.begin()),
                          std::make_move_iterator(stories.end()));
    // Only the last answer of a window goes on, since stories are chosen from all the terms
    // together.
    if (--searchesPending_ > 0) return;
    std::vector<HNStory> chosen = selectStories(std::move(windowStories_));
    windowStories_.clear();
    // With 3 stories from 24 hours the 72-hour search runs. If that yields 3 again the day's
    // choice stays, while 4 would replace it.
    if (hours == 24 && chosen.size() < enoughStories) {
        dayStories_ = std::move(chosen);
        searchWindow(72);
        return;
    }
    // The wider window wins only with more stories than the day's.
    if (hours == 24 || chosen.size() > dayStories_.size()) {
        newStories_ = std::move(chosen);
    } else {
        newStories_ = std::move(dayStories_);
    }
    storiesDone_ = true;
    finishIfDone();
}

void Service::finishIfDone() {
    // Called from both sides, in whichever order they end; only the call that finds both finished
    // gets past this line.
    if (feedsPending_ > 0 || !storiesDone_) return;
    std::vector<AIVideo> videos = selectVideos(std::move(newVideos_));
    newVideos_.clear();
    if (videos.empty() && newStories_.empty()) {
        // The error is set only when there is nothing to show. With older news on hand a failed
        // round passes silently and refreshedAt_ keeps its old time.
        if (isEmpty()) error_ = L10n::t("discover.networkError");
    } else {
        // Each list is replaced on its own, so a round that brought stories but no videos keeps
        // the earlier videos.
        if (!videos.empty()) videos_ = std::move(videos);
        if (!newStories_.empty()) stories_ = std::move(newStories_);
        refreshedAt_ = now();
        if (!cacheFile_.empty())
            (void)replaceFileAtomically(cacheFile_, encodeCache(Cache{videos_, stories_, *refreshedAt_}), Durability::cache);
    }
    newStories_.clear();
    dayStories_.clear();
    // Cleared before the signal, so listeners see the round as over and may start another.
    loading_ = false;
    emit changed();
}

}  // namespace orvane::NewsService
