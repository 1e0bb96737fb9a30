// Every past agent conversation found on disk, searchable. The cache,
// history.json in the data folder, is read once per process on the first
// refresh so the list shows at once; each refresh then walks the transcript
// folders off the main thread, re-reads only files whose size or
// modification time moved, and hands the new index back to the main thread,
// which publishes it and writes the cache again.
#pragma once

#include <QObject>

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

    // Latest activity first.
    [[nodiscard]] const std::vector<SessionRecord>& records() const { return records_; }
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
    // As last loaded or applied; empty while a reindexing holds it.
    [[nodiscard]] const HistoryIndex& index() const { return index_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] std::vector<SessionHistory::DayGroup> dayGroups(const Calendar& calendar) const;

    // Loads the cache the first time, then starts one reindexing unless one
    // runs already (a refresh meanwhile is dropped).
    void refresh();

    // The worker's part, on the index it was handed.
    [[nodiscard]] static HistoryIndex reindex(HistoryIndex index, const std::vector<HistoryFiles::Candidate>& candidates,
                                              const std::function<Date()>& now);

signals:
    // Records, results or the indexing flag changed.
    void changed();
    // After a reindexing was applied and the cache written.
    void reindexed();

private:
    void loadCache();
    void apply(HistoryIndex index);
    void search();
    void writeCache() const;

    HistoryServiceOptions options_;
    std::vector<SessionRecord> records_;
    bool indexing_ = false;
    HistoryQuery query_;
    std::shared_ptr<const std::vector<SessionRecord>> results_ = std::make_shared<const std::vector<SessionRecord>>();
    HistoryIndex index_{HistoryIndex::currentVersion, {}};
    bool loaded_ = false;
    // The records folded for searching, rebuilt only when they change.
    std::optional<SessionHistory::SearchCorpus> corpus_;
};

}  // namespace orvane
