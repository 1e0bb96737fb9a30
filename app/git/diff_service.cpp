#include "app/git/diff_service.hpp"

#include <QtConcurrent>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "core/foundation/text.hpp"

namespace orvane {

namespace {

namespace fs = std::filesystem;
using Scope = DiffService::Scope;

std::string withoutFinalLineFeed(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// The work tree's top, reached from `folder`: diff paths are relative to it
// (the diff runs with --no-relative), so the commands that take them run
// there. None outside a work tree.
std::optional<std::string> topLevel(const Git::Runner& git, const std::string& folder) {
    const Git::Output out = git.run({"rev-parse", "--show-cdup"}, folder);
    if (out.status != 0) return std::nullopt;
    const std::string up = withoutFinalLineFeed(out.text);
    return up.empty() ? folder : folder + "/" + up;
}

// What the uncommitted changes are measured from: HEAD, or in a repository
// without commits the empty tree, so that its files still show.
std::string uncommittedBase(const Git::Runner& git, const std::string& top) {
    if (git.run({"rev-parse", "--verify", "--quiet", "HEAD^{commit}"}, top).status == 0) return "HEAD";
    const Git::Output empty = git.run({"hash-object", "-t", "tree", "/dev/null"}, top);
    const std::string id{text::trimWhitespace(empty.text)};
    return empty.status == 0 && !id.empty() ? id : "HEAD";
}

// A copy of the repository's index in a private temporary folder, removed
// with its owner: untracked files are marked in it so that the diff lists
// them, while the user's own index stays as it is.
class TemporaryIndex {
public:
    static std::optional<TemporaryIndex> copyOf(const Git::Runner& git, const std::string& top) {
        const Git::Output where = git.run({"rev-parse", "--git-path", "index"}, top);
        if (where.status != 0) return std::nullopt;
        fs::path index = withoutFinalLineFeed(where.text);
        if (index.is_relative()) index = fs::path(top) / index;
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "orvane-index-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data())) return std::nullopt;
        TemporaryIndex copy(pattern);
        // No index yet (nothing ever added): git starts an empty one.
        if (fs::exists(index, ec)) {
            if (!fs::copy_file(index, copy.file(), ec)) return std::nullopt;
            // git trusts an entry whose file is older than the index and
            // unchanged in size: a copy dated now would hide an edit of the
            // same size made in the second of the last index write.
            const auto written = fs::last_write_time(index, ec);
            if (!ec) fs::last_write_time(copy.file(), written, ec);
        }
        return copy;
    }

    TemporaryIndex(TemporaryIndex&& other) noexcept : folder_(std::exchange(other.folder_, {})) {}
    TemporaryIndex& operator=(TemporaryIndex&&) = delete;
    ~TemporaryIndex() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }

    [[nodiscard]] std::string variable() const { return "GIT_INDEX_FILE=" + file().string(); }

private:
    explicit TemporaryIndex(fs::path folder) : folder_(std::move(folder)) {}
    [[nodiscard]] fs::path file() const { return folder_ / "index"; }
    fs::path folder_;
};

// User configuration cannot change the paths that go back to git. The
// listing is the same diff as git's NUL-separated names, whose paths are
// the ones handed back.
std::vector<std::string> diffCommand(bool listing) {
    std::vector<std::string> arguments{"-c", "core.quotePath=false", "-c", "diff.noprefix=false",
                                       "-c", "diff.mnemonicPrefix=false", "--no-pager", "diff", "--no-color"};
    if (listing) arguments.insert(arguments.end(), {"--name-status", "-z"});
    return arguments;
}

void append(std::vector<std::string>& to, std::initializer_list<std::string> more) { to.insert(to.end(), more); }

// The patch and the listing of one diff.
struct DiffTexts {
    std::string patch;
    std::string listing;
};

DiffTexts runBoth(const Git::Runner& git, const std::string& top, std::initializer_list<std::string> rest,
                  const Git::Runner::Extra& extra = {}) {
    std::vector<std::string> patch = diffCommand(false);
    std::vector<std::string> listing = diffCommand(true);
    append(patch, rest);
    append(listing, rest);
    Git::Runner::Extra raw = extra;
    raw.rawOutput = true;
    return {git.run(patch, top, extra).text, git.run(listing, top, raw).text};
}

DiffTexts uncommittedDiff(const Git::Runner& git, const std::string& top) {
    const std::string base = uncommittedBase(git, top);
    // Untracked files that git does not ignore show as added files, so that
    // "Commit all" commits nothing the review did not show.
    const Git::Output untracked = git.run({"ls-files", "--others", "--exclude-standard", "-z"}, top);
    if (untracked.status == 0 && !untracked.text.empty()) {
        if (auto index = TemporaryIndex::copyOf(git, top)) {
            const Git::Runner::Extra withIndex{{index->variable()}, {}};
            if (git.run({"add", "--all", "--intent-to-add"}, top, withIndex).status == 0)
                return runBoth(git, top, {"--no-ext-diff", "--find-renames", "--no-relative", base}, withIndex);
        }
    }
    return runBoth(git, top, {"--no-ext-diff", "--find-renames", "--no-relative", base});
}

// A failing git gives an empty or partial text, which parses to no files.
DiffTexts diffTexts(const Git::Runner& git, const std::string& folder, Scope scope) {
    const auto top = topLevel(git, folder);
    if (!top) return {};
    if (scope == Scope::uncommitted) return uncommittedDiff(git, *top);
    const std::string base = git.baseBranch(*top);
    const auto current = git.currentBranch(*top);
    if (current && *current != base) {
        // The branch's own changes since it left the base.
        return runBoth(git, *top, {"--no-ext-diff", "--find-renames", "--no-relative", base + "...HEAD"});
    }
    return runBoth(git, *top, {"--no-relative", uncommittedBase(git, *top)});
}

std::vector<DiffFile> loadFiles(const Git::Runner& git, const std::string& folder, Scope scope) {
    const DiffTexts texts = diffTexts(git, folder, scope);
    std::vector<DiffFile> files = UnifiedDiff::parse(texts.patch);
    const auto listing = UnifiedDiff::parseNameStatus(texts.listing);
    (void)UnifiedDiff::attachExactPaths(files, listing ? *listing : std::vector<UnifiedDiff::ListedPaths>{});
    return files;
}

// A path git knows (in the index or in HEAD) goes back to HEAD in the index
// and the work tree, which also removes a staged new file; an untracked one
// is deleted.
void discardBlocking(const Git::Runner& git, const std::vector<std::string>& paths, const std::string& folder) {
    const auto top = topLevel(git, folder);
    if (!top) return;
    const std::string source = uncommittedBase(git, *top);
    // The paths go back as git gave them: NUL-separated on standard input
    // for the restore, whole arguments for the clean, literal either way.
    Git::Runner::Extra restored;
    std::vector<std::string> clean{"clean", "-f", "--"};
    const std::size_t cleanBase = clean.size();
    for (const std::string& path : paths) {
        const Git::Output indexed = git.run({"ls-files", "-z", "--cached", "--", path}, *top, {{}, {}, true});
        const bool known = (indexed.status == 0 && indexed.text == path + '\0') ||
                           (source == "HEAD" && git.run({"cat-file", "-e", "HEAD:" + path}, *top).status == 0);
        if (known) {
            restored.input.append(path).push_back('\0');
        } else {
            clean.push_back(path);
        }
    }
    if (!restored.input.empty()) {
        (void)git.run({"restore", "--source=" + source, "--staged", "--worktree", "--pathspec-from-file=-",
                       "--pathspec-file-nul"},
                      *top, restored);
    }
    if (clean.size() > cleanBase) (void)git.run(clean, *top);
}

std::string firstLine(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text::trimWhitespace(text.substr(0, end));
        if (!line.empty()) return std::string(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return {};
}

std::string lastLine(std::string_view text) {
    std::string last;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text::trimWhitespace(text.substr(0, end));
        if (!line.empty()) last = line;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return last;
}

// Errors lead git's error output; "nothing to commit" ends its output.
DiffService::CommitOutcome failure(const Git::Output& out) {
    std::string line = firstLine(out.error);
    if (line.empty()) line = lastLine(out.text);
    return {false, line};
}

DiffService::CommitOutcome commitBlocking(const Git::Runner& git, const std::string& message, const std::string& folder) {
    const Git::Output added = git.run({"add", "-A"}, folder);
    if (added.status != 0) return failure(added);
    const Git::Output committed = git.run({"commit", "-m", message}, folder);
    if (committed.status != 0) return failure(committed);
    return {true, {}};
}

}  // namespace

DiffService::DiffService(Git::Runner git, QObject* parent) : QObject(parent), git_(std::move(git)) {}

void DiffService::setScope(Scope scope) {
    scope_ = scope;
    emit changed();
    if (loadedPath_) load(*loadedPath_);
}

void DiffService::load(const std::string& folder) {
    loadedPath_ = folder;
    loading_ = true;
    const std::uint64_t generation = ++loadGeneration_;
    emit changed();
    // Parsed on the pool too: a diff of many megabytes takes tens of
    // milliseconds.
    auto work = [git = git_, folder, scope = scope_] { return loadFiles(git, folder, scope); };
    Git::whenReady(QtConcurrent::run(Git::pool(), std::move(work)), this, [this, generation](std::vector<DiffFile> files) {
        if (generation != loadGeneration_) return;
        files_ = std::move(files);
        loading_ = false;
        emit changed();
    });
}

void DiffService::discard(const DiffFile& file, const std::string& folder, std::function<void()> done) {
    // Only git's own bytes for the file: a shown name may stand for another.
    std::vector<std::string> paths = file.exactPaths;
    if (paths.empty()) {
        if (done) done();
        return;
    }
    auto work = [git = git_, paths = std::move(paths), folder] {
        discardBlocking(git, paths, folder);
        return true;
    };
    Git::whenReady(QtConcurrent::run(Git::pool(), std::move(work)), this, [this, folder, done = std::move(done)](bool) {
        load(folder);
        if (done) done();
    });
}

void DiffService::commit(const std::string& message, const std::string& folder, std::function<void(bool)> done) {
    commit(message, folder, std::function<void(CommitOutcome)>([done = std::move(done)](const CommitOutcome& outcome) {
        if (done) done(outcome.ok);
    }));
}

void DiffService::commit(const std::string& message, const std::string& folder, std::function<void(CommitOutcome)> done) {
    auto work = [git = git_, message, folder] { return commitBlocking(git, message, folder); };
    Git::whenReady(QtConcurrent::run(Git::pool(), std::move(work)), this,
                   [this, folder, done = std::move(done)](CommitOutcome outcome) {
                       if (outcome.ok) load(folder);
                       if (done) done(std::move(outcome));
                   });
}

std::string_view rawValue(DiffService::Scope scope) {
    static constexpr std::array<std::string_view, 2> names{"uncommitted", "againstBase"};
    return names[static_cast<std::size_t>(scope)];
}

template <>
std::optional<DiffService::Scope> fromRawValue<DiffService::Scope>(std::string_view raw) {
    for (auto scope : {DiffService::Scope::uncommitted, DiffService::Scope::againstBase})
        if (rawValue(scope) == raw) return scope;
    return std::nullopt;
}

DisplayText title(DiffService::Scope scope) {
    return DisplayText::key(scope == DiffService::Scope::uncommitted ? "diff.scope.uncommitted" : "diff.scope.againstBase");
}

}  // namespace orvane
