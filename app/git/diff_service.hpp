// The model behind the review: one project folder's changes as parsed diff
// files, either the uncommitted ones (untracked files included) or the
// current branch against the base branch; discarding one file's changes and
// committing everything. git and the parse run on git's pool; the state lives
// on the main thread and only the newest load publishes. It shows no errors:
// a failing git gives an empty list, a failed commit answers false (and,
// to a caller that asks, git's first error line).
#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/git/git.hpp"
#include "core/foundation/raw_value.hpp"
#include "core/git/unified_diff.hpp"
#include "core/model/display_text.hpp"

namespace orvane {

class DiffService : public QObject {
    Q_OBJECT
public:
    enum class Scope { uncommitted, againstBase };

    // Every run goes through `git`, which holds the environment and the time limit.
    explicit DiffService(Git::Runner git, QObject* parent = nullptr);

    // The files of the last load that published.
    [[nodiscard]] const std::vector<DiffFile>& files() const { return files_; }
    // From the start of a load until its result publishes.
    [[nodiscard]] bool loading() const { return loading_; }
    // The folder of the latest load.
    [[nodiscard]] const std::optional<std::string>& loadedPath() const { return loadedPath_; }
    [[nodiscard]] Scope scope() const { return scope_; }

    // Every assignment, of the same scope too, reloads the loaded folder.
    void setScope(Scope scope);

    // Starts a load and returns at once.
    void load(const std::string& folder);

    // Throws away the file's changes (an untracked file is deleted, a rename
    // is undone on both paths), then starts a reload; `done` runs after that.
    // A file without paths changes nothing and reloads nothing.
    void discard(const DiffFile& file, const std::string& folder, std::function<void()> done = {});

    // "add -A", then "commit -m message" (the message exactly as given);
    // `done(true)` when both succeeded, after the reload has started.
    void commit(const std::string& message, const std::string& folder, std::function<void(bool)> done = {});

    struct CommitOutcome {
        bool ok = false;
        // git's complaint: the first line of its error output, else the
        // last of its output ("nothing to commit" ends there); empty on
        // success.
        std::string error;
        bool operator==(const CommitOutcome&) const = default;
    };
    // The same, answering why a commit failed, for a view that shows it.
    void commit(const std::string& message, const std::string& folder, std::function<void(CommitOutcome)> done);

signals:
    // Any of files, loading, loadedPath or scope changed.
    void changed();

private:
    std::vector<DiffFile> files_;
    bool loading_ = false;
    std::optional<std::string> loadedPath_;
    Scope scope_ = Scope::uncommitted;
    Git::Runner git_;
    // Each load takes the next number; only the latest may publish, so an
    // older load of the same folder finishing last cannot overwrite it.
    std::uint64_t loadGeneration_ = 0;
};

[[nodiscard]] std::string_view rawValue(DiffService::Scope scope);
template <>
[[nodiscard]] std::optional<DiffService::Scope> fromRawValue<DiffService::Scope>(std::string_view raw);
// "Uncommitted", "vs base branch".
[[nodiscard]] DisplayText title(DiffService::Scope scope);

}  // namespace orvane
