#include "app/usage/history_service.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>

#include <cstdlib>
#include <map>

#include "app/platform/data_folder.hpp"
#include "app/platform/files.hpp"
#include "core/activity/history/transcript_record.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

std::string uiLocale() { return std::string(localeIdentifier(L10n::language())); }

}  // namespace

HistoryService::HistoryService(HistoryServiceOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return orvane::now(); };
    query_.locale = uiLocale();
}

HistoryService::~HistoryService() = default;

HistoryServiceOptions HistoryService::processOptions(const AppEnvironment& environment) {
    HistoryServiceOptions options;
    options.home = environment.home;
    options.indexFile = environment.dataFolder / indexFileName;
    if (environment.now) options.now = environment.now;
    return options;
}

void HistoryService::setQuery(HistoryQuery query) {
    query_ = std::move(query);
    search();
    emit changed();
}

void HistoryService::setQueryText(std::string text) {
    HistoryQuery next = query_;
    next.text = std::move(text);
    next.locale = uiLocale();
    setQuery(std::move(next));
}

std::vector<SessionHistory::DayGroup> HistoryService::dayGroups(const Calendar& calendar) const {
    return SessionHistory::groupByDay(*results_, calendar);
}

void HistoryService::refresh() {
    if (indexing_) return;
    indexing_ = true;
    if (!loaded_) {
        loaded_ = true;
        loadCache();
    }
    emit changed();

    QPointer<HistoryService> self(this);
    // The worker's own value; nothing reads the index until it comes back.
    HistoryIndex copy = std::move(index_);
    index_ = HistoryIndex(copy.version, {});
    const std::string home = options_.home;
    const auto now = options_.now;
    const auto started = options_.workerStarted;
    (void)QtConcurrent::run([self, copy = std::move(copy), home, now, started]() mutable {
        if (started) started();
        HistoryIndex result = reindex(std::move(copy), HistoryFiles::transcriptCandidates(home), now);
        // Back on the main thread, where a service that is gone is seen to be.
        // An application already gone (its pool is waited for at its end) takes nothing.
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;
        QMetaObject::invokeMethod(
            app,
            [self, result = std::move(result)]() mutable {
                if (self) self->apply(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void HistoryService::loadCache() {
    const BoundedRead read = readFileBounded(options_.indexFile, indexReadCap);
    if (read.status != BoundedRead::Status::ok) return;
    auto decoded = HistoryIndex::decode(read.bytes);
    if (!decoded) return;
    index_ = std::move(*decoded);
    records_ = index_.records();
    corpus_.reset();
    search();
}

HistoryIndex HistoryService::reindex(HistoryIndex index, const std::vector<HistoryFiles::Candidate>& candidates,
                                     const std::function<Date()>& now) {
    // Entries move to `kept` as their transcripts are seen; whatever stays
    // behind vanished (or sat in a folder that could not be listed).
    std::map<std::string, HistoryIndex::Entry> kept;
    for (const HistoryFiles::Candidate& candidate : candidates) {
        auto cached = index.entries.extract(candidate.path);
        if (cached.empty()) {
            // Listed twice (a path the walk cannot repeat, but cheap to allow).
            if (auto again = kept.find(candidate.path); again != kept.end()) cached = kept.extract(again);
        }
        const HistoryFiles::Attributes attributes = HistoryFiles::attributes(candidate.path, now);
        if (!HistoryIndex::needsReindex(cached.empty() ? nullptr : &cached.mapped(), attributes.modifiedAt,
                                        attributes.byteSize)) {
            kept.insert(std::move(cached));
            continue;
        }
        const auto head = HistoryFiles::readHead(candidate.path, SessionHistory::headByteCap,
                                                 SessionHistory::headLineCap);
        const auto tail = HistoryFiles::readTail(candidate.path, SessionHistory::tailByteCap,
                                                 SessionHistory::tailLineCap);
        auto record = SessionHistory::record(candidate.path, head, tail, candidate.provider, attributes.modifiedAt,
                                             attributes.byteSize, candidate.projectPathHint);
        if (!record) continue;
        // Stored under the walk's path, whatever path the record carries.
        kept.insert_or_assign(candidate.path, HistoryIndex::Entry{secondsSince1970(attributes.modifiedAt),
                                                                  attributes.byteSize, std::move(*record)});
    }
    index.entries = std::move(kept);
    return index;
}

void HistoryService::apply(HistoryIndex index) {
    index_ = std::move(index);
    records_ = index_.records();
    corpus_.reset();
    search();
    indexing_ = false;
    writeCache();
    emit changed();
    emit reindexed();
}

void HistoryService::search() {
    if (!corpus_ || !corpus_->foldsLike(query_.locale)) corpus_.emplace(records_, query_.locale);
    results_ = std::make_shared<const std::vector<SessionRecord>>(SessionHistory::search(*corpus_, query_));
}

void HistoryService::writeCache() const {
    // Failures leave the old file: the next reindexing writes again.
    if (ensurePrivateFolder(options_.indexFile.parent_path())) return;
    (void)replaceFileAtomically(options_.indexFile, index_.encode());
}

}  // namespace orvane
