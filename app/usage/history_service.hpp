// Every past agent conversation found on disk, searchable. The cache,
// history.json in the data folder, is read once per process on the first
// refresh, off the main thread, so the list shows before any transcript is
// read; each refresh then walks the transcript folders off the main thread,
// re-reads only files whose size or modification time moved, writes the
// cache and folds the records for searching there too, and hands the result
// to the main thread, which only publishes it. A search scores the latest
// records at once and the rest in slices between events, so a keystroke
// never waits for a large history. The records are kept once, shared by the
// corpus and the results of an empty query.
#pragma once

#include <QObject>

class QTimer;

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/app_environment.hpp"
#include "app/usage/history_files.hpp"
#include "core/activity/history/history_index.hpp"
#include "core/activity/history/history_search.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

struct HistoryServiceOptions {
    // The folder the agents keep their transcripts under.
    std::string home;
    std::filesystem::path indexFile;
    std::function<Date()> now;
    // Runs on the worker before the walk; tests hold the run there.
    std::function<void()> workerStarted;
};

class HistoryService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* indexFileName = "history.json";
    // history.json holds about a kilobyte per conversation.
    static constexpr std::size_t indexReadCap = 512u * 1024u * 1024u;

    explicit HistoryService(HistoryServiceOptions options, QObject* parent = nullptr);
    ~HistoryService() override;

    // $HOME and the data folder's history.json.
    [[nodiscard]] static HistoryServiceOptions processOptions(const AppEnvironment& environment);

    // Records scored per slice of a search, between events.
    static constexpr std::size_t searchSlice = 4000;
    // Up to this many found, the results are published after every slice.
    static constexpr std::size_t partialResultsLimit = 2000;

    // Latest activity first.
    [[nodiscard]] const std::vector<SessionRecord>& records() const;
    // From the start of a refresh until its index has been applied.
    [[nodiscard]] bool indexing() const { return indexing_; }
    [[nodiscard]] const HistoryQuery& query() const { return query_; }
    // Searches again at once.
    void setQuery(HistoryQuery query);
    // The same with only the text changed; texts fold under the interface
    // language's locale.
    void setQueryText(std::string text);
    [[nodiscard]] const std::vector<SessionRecord>& results() const { return *results_; }
    // The same list, shared: a search replaces it rather than changing it,
    // so a view may keep it without copying.
    [[nodiscard]] std::shared_ptr<const std::vector<SessionRecord>> sharedResults() const { return results_; }
    // As last loaded or applied, rebuilt from the records (a copy).
    [[nodiscard]] HistoryIndex index() const;
    // The cache was read (or found missing) and its records published.
    [[nodiscard]] bool loaded() const { return loaded_; }
    // A search is still scoring older records.
    [[nodiscard]] bool searching() const { return run_.has_value(); }
    [[nodiscard]] std::vector<SessionHistory::DayGroup> dayGroups(const Calendar& calendar) const;

    // Loads the cache the first time, then starts one reindexing unless one
    // runs already (a refresh meanwhile is dropped).
    void refresh();

    // The worker's part, on the index it was handed.
    [[nodiscard]] static HistoryIndex reindex(HistoryIndex index, const std::vector<HistoryFiles::Candidate>& candidates,
                                              const std::function<Date()>& now);

    // The records of an index, latest first, folded for searching under
    // `locale`, with what the next reindexing needs of each.
    struct Library {
        std::int64_t version = HistoryIndex::currentVersion;
        SessionHistory::SearchCorpus corpus;
        // Per record: its key in the index when it differs from its
        // filePath, and the stamp it was built from.
        struct Stamp {
            std::string key;
            double mtime = 0;
            std::int64_t byteSize = 0;
        };
        std::vector<Stamp> stamps;

        [[nodiscard]] HistoryIndex index() const;
    };
    [[nodiscard]] static std::shared_ptr<const Library> build(const HistoryIndex& index, std::string_view locale);

signals:
    // Records, results or the indexing flag changed.
    void changed();
    // After a reindexing was applied and the cache written.
    void reindexed();

private:
    void applyCache(std::shared_ptr<const Library> library);
    void apply(std::shared_ptr<const Library> library);
    void search();
    void searchMore();

    HistoryServiceOptions options_;
    bool indexing_ = false;
    HistoryQuery query_;
    std::shared_ptr<const std::vector<SessionRecord>> results_ = std::make_shared<const std::vector<SessionRecord>>();
    std::shared_ptr<const Library> library_;
    bool loaded_ = false;
    bool loadStarted_ = false;
    // The search under way over library_, whose corpus it reads.
    std::optional<SessionHistory::SearchRun> run_;
    std::shared_ptr<const Library> runLibrary_;
    QTimer* slices_ = nullptr;
};

}  // namespace orvane
