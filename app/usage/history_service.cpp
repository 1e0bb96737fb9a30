/*
 * Keeps a searchable library of past conversations, refreshed on a worker thread and published on
 * the main thread. refresh hands the worker copies and a shared, unchanging library; the worker
 * posts back the cached library on the first run, then the reindexed one, through applyCache and
 * apply. Both swap library_ and run search, which fills results_ at once or starts a sliced run
 * that searchMore carries on from a timer. Members are touched on the main thread alone, so they
 * need no lock.
 */
#include "app/usage/history_service.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>

#include <cstdlib>
#include <map>

#include "app/platform/files.hpp"
#include "core/activity/history/transcript_record.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

std::string uiLocale() { return std::string(localeIdentifier(L10n::language())); }

}  // namespace

// Reverses build: stamps[i] describes records[i], and an empty key stands for the record's own
// filePath. Records are copied, so the caller may change the result while others still share the
// library.
HistoryIndex HistoryService::Library::index() const {
    HistoryIndex out(version, {});
    const auto& records = corpus.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Stamp& stamp = stamps[i];
        out.entries.insert_or_assign(stamp.key.empty() ? records[i].filePath : stamp.key,
                                     HistoryIndex::Entry{stamp.mtime, stamp.byteSize, records[i]});
    }
    return out;
}

namespace {

// Lives as long as the process, so records() can return a reference before any library exists.
const std::vector<SessionRecord>& noRecords() {
    static const std::vector<SessionRecord> none;
    return none;
}

void postToMain(std::function<void()> body) {
    // An application already gone (its pool is waited for at its end) takes nothing.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // Queued, so the body runs later from the main event loop and the worker does not wait for it.
    QMetaObject::invokeMethod(app, std::move(body), Qt::QueuedConnection);
}

}  // namespace

HistoryService::HistoryService(HistoryServiceOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return orvane::now(); };
    query_.locale = uiLocale();
    slices_ = new QTimer(this);
    // An interval of 0 fires whenever the event loop comes round, which lets input and painting in
    // between two slices. search starts the timer when a run has work left.
    slices_->setInterval(0);
    connect(slices_, &QTimer::timeout, this, &HistoryService::searchMore);
}

HistoryService::~HistoryService() = default;

// Sorts pointers, so each record is copied once, into its final place. The stable sort leaves
// records with equal times in the order of their keys in the index.
std::shared_ptr<const HistoryService::Library> HistoryService::build(const HistoryIndex& index, std::string_view locale) {
    std::vector<const std::pair<const std::string, HistoryIndex::Entry>*> order;
    order.reserve(index.entries.size());
    for (const auto& entry : index.entries) order.push_back(&entry);
    // As HistoryIndex::records orders them.
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return a->second.record.lastActivityAt > b->second.record.lastActivityAt;
    });
    std::vector<SessionRecord> records;
    std::vector<Library::Stamp> stamps;
    records.reserve(order.size());
    stamps.reserve(order.size());
    // Both vectors grow in the same pass because Library::index pairs them by position.
    for (const auto* entry : order) {
        records.push_back(entry->second.record);
        stamps.push_back({entry->first == entry->second.record.filePath ? std::string() : entry->first,
                          entry->second.mtime, entry->second.byteSize});
    }
    return std::make_shared<const Library>(
        Library{index.version, SessionHistory::SearchCorpus(std::move(records), locale), std::move(stamps)});
}

// The reference points into the current library and should not be held across a refresh, which
// replaces it.
const std::vector<SessionRecord>& HistoryService::records() const {
    return library_ ? library_->corpus.records() : noRecords();
}

HistoryIndex HistoryService::index() const {
    return library_ ? library_->index() : HistoryIndex(HistoryIndex::currentVersion, {});
}

HistoryServiceOptions HistoryService::processOptions(const AppEnvironment& environment) {
    HistoryServiceOptions options;
    options.home = environment.home;
    options.indexFile = environment.dataFolder / indexFileName;
    // Left empty otherwise; the constructor then falls back to the system clock.
    if (environment.now) options.now = environment.now;
    return options;
}

// Searches before the signal, so a listener already finds the new results, or at least those of
// the first slice.
void HistoryService::setQuery(HistoryQuery query) {
    query_ = std::move(query);
    search();
    emit changed();
}

// Starts from the current query, so provider, project and date limits survive typing. The locale
// is taken anew each time, so a change of interface language reaches search.
void HistoryService::setQueryText(std::string text) {
    HistoryQuery next = query_;
    next.text = std::move(text);
    next.locale = uiLocale();
    setQuery(std::move(next));
}

std::vector<SessionHistory::DayGroup> HistoryService::dayGroups(const Calendar& calendar) const {
    return SessionHistory::groupByDay(*results_, calendar);
}

// Must be called on the main thread. indexing_ stays set until apply runs there, so at most one
// worker is under way; loadStarted_ makes the first call alone read the cache file.
void HistoryService::refresh() {
    if (indexing_) return;
    indexing_ = true;
    const bool readCache = !loadStarted_;
    loadStarted_ = true;
    emit changed();

    // The service may be destroyed while the worker runs. The worker merely carries this pointer;
    // it is tested inside the posted bodies, on the main thread.
    QPointer<HistoryService> self(this);
    // Everything the worker reads is its own or shared and never changed.
    std::shared_ptr<const Library> library = library_;
    const std::string home = options_.home;
    const std::filesystem::path indexFile = options_.indexFile;
    const std::string locale = query_.locale;
    const auto now = options_.now;
    const auto started = options_.workerStarted;
    (void)QtConcurrent::run([self, library, home, indexFile, locale, now, started, readCache]() mutable {
        HistoryIndex index(HistoryIndex::currentVersion, {});
        if (readCache) {
            const BoundedRead read = readFileBounded(indexFile, indexReadCap);
            // A file that cannot be read or decoded leaves the index empty, so the transcripts are
            // simply read afresh.
            if (read.status == BoundedRead::Status::ok) {
                if (auto decoded = HistoryIndex::decode(read.bytes)) index = std::move(*decoded);
            }
            // An empty cache is posted as null, still worth sending because applyCache then marks
            // the service as loaded.
            std::shared_ptr<const Library> cached = index.entries.empty() ? nullptr : build(index, locale);
            postToMain([self, cached]() mutable {
                if (self) self->applyCache(std::move(cached));
            });
        } else if (library) {
            // Later refreshes start from the records in memory and do not read the file again.
            index = library->index();
        }
        // Gives up the worker's share before the long walk, so it does not keep an old library
        // alive.
        library.reset();
        if (started) started();
        HistoryIndex result = reindex(std::move(index), HistoryFiles::transcriptCandidates(home), now);
        // Failures leave the old file: the next reindexing writes again.
        if (!ensurePrivateFolder(indexFile.parent_path())) (void)replaceFileAtomically(indexFile, result.encode(), Durability::cache);
        std::shared_ptr<const Library> built = build(result, locale);
        postToMain([self, built]() mutable {
            if (self) self->apply(std::move(built));
        });
    });
}

// Sets loaded_ even for a null library, so a missing cache counts as loaded and empty. indexing_
// stays set, as the walk is still going on.
void HistoryService::applyCache(std::shared_ptr<const Library> library) {
    loaded_ = true;
    // A reindexing that came first knows better.
    if (library && !library_) {
        library_ = std::move(library);
        search();
    }
    emit changed();
}

HistoryIndex HistoryService::reindex(HistoryIndex index, const std::vector<HistoryFiles::Candidate>& candidates,
                                     const std::function<Date()>& now) {
    // Entries move to `kept` as their transcripts are seen; whatever stays
    // behind vanished (or sat in a folder that could not be listed).
    std::map<std::string, HistoryIndex::Entry> kept;
    for (const HistoryFiles::Candidate& candidate : candidates) {
        // Takes the entry out of the old index without copying it; an unchanged transcript has the
        // same node moved into `kept` below.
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
        // Nothing is kept for a transcript that yields no record, and its older entry, already
        // taken out, goes too.
        if (!record) continue;
        // Stored under the walk's path, whatever path the record carries.
        kept.insert_or_assign(candidate.path, HistoryIndex::Entry{secondsSince1970(attributes.modifiedAt),
                                                                  attributes.byteSize, std::move(*record)});
    }
    index.entries = std::move(kept);
    return index;
}

// The flag is cleared after the search but before the signals, so a listener sees the finished
// state and may call refresh again straight away.
void HistoryService::apply(std::shared_ptr<const Library> library) {
    library_ = std::move(library);
    loaded_ = true;
    search();
    indexing_ = false;
    emit changed();
    emit reindexed();
}

// Drops the search under way first, the run before the library it reads. Each path below leaves
// results_ pointing to a new list, so lists handed out earlier do not change.
void HistoryService::search() {
    slices_->stop();
    run_.reset();
    runLibrary_.reset();
    if (!library_) {
        results_ = std::make_shared<const std::vector<SessionRecord>>();
        return;
    }
    const SessionHistory::SearchCorpus& corpus = library_->corpus;
    const bool unfiltered = !query_.provider && !query_.projectPath && !query_.from && !query_.to;
    if (unfiltered && text::trimWhitespace(query_.text).empty()) {
        // Every record, in the order kept: shared, not copied.
        results_ = std::shared_ptr<const std::vector<SessionRecord>>(library_, &corpus.records());
        return;
    }
    if (!corpus.foldsLike(query_.locale)) {
        // Folded under another language's rules: a whole search, once.
        results_ = std::make_shared<const std::vector<SessionRecord>>(SessionHistory::search(std::span(corpus.records()), query_));
        return;
    }
    // Holds the corpus for as long as run_ reads it, even if library_ is replaced meanwhile.
    runLibrary_ = library_;
    run_.emplace(corpus, query_);
    // The latest records answer the keystroke; the rest follow.
    run_->advance(searchSlice);
    results_ = std::make_shared<const std::vector<SessionRecord>>(run_->results());
    if (run_->finished()) {
        run_.reset();
        runLibrary_.reset();
    } else {
        slices_->start();
    }
}

void HistoryService::searchMore() {
    if (!run_) {
        slices_->stop();
        return;
    }
    const std::size_t before = run_->found();
    if (!run_->advance(searchSlice)) {
        // Results come in as they are found, while copying them stays cheap.
        if (run_->found() != before && run_->found() <= partialResultsLimit) {
            results_ = std::make_shared<const std::vector<SessionRecord>>(run_->results());
            emit changed();
        }
        return;
    }
    slices_->stop();
    // The last copy has no size limit and is taken before the run is dropped; searching() is then
    // already false when listeners hear of it.
    results_ = std::make_shared<const std::vector<SessionRecord>>(run_->results());
    run_.reset();
    runLibrary_.reset();
    emit changed();
}

}  // namespace orvane
