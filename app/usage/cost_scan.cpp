#include "app/usage/cost_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "app/platform/files.hpp"
#include "app/platform/unique_fd.hpp"
#include "app/platform/user_account.hpp"
#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/activity/usage/cost_line_parsers.hpp"
#include "core/foundation/text.hpp"

namespace orvane::CostService {
namespace {

namespace fs = std::filesystem;

struct Attributes {
    double mtime;
    std::uint64_t size;
};

// Nanoseconds kept, so that an unchanged file compares equal to its stored time.
Attributes attributesOf(const struct stat& st) {
    const double mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    return Attributes{mtime, static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0))};
}

std::optional<Attributes> attributes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return attributesOf(st);
}

std::optional<std::vector<std::string>> listNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    return names;
}

// The project a Gemini folder belongs to: its marker file's text, else the
// folder's own name.
std::string geminiRoot(const fs::path& folder, const std::string& name) {
    // A path, so far below this; a FIFO or a huge file in its place is no marker.
    constexpr std::size_t kMaxMarkerBytes = 64 * 1024;
    const BoundedRead marker = readFileBounded(folder / GeminiTranscript::projectRootMarkerName, kMaxMarkerBytes);
    if (marker.status == BoundedRead::Status::ok && text::isValidUtf8(marker.bytes)) {
        const auto trimmed = text::trimWhitespace(marker.bytes);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return name;
}

// Reads `size` bytes from offset on into `into`, fewer when the file has
// shrunk since it was listed; the count read, or nothing when the file
// cannot be opened or read.
std::optional<std::size_t> readRange(const std::string& path, std::uint64_t offset, char* into, std::size_t size) {
    // Non-blocking, so that a pipe given a transcript's name cannot stall the scan.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return std::nullopt;
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::pread(fd.get(), into + filled, size - filled, static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

// What one worker keeps from file to file: the read buffer, grown but never
// cleared or shrunk, the lines' views into it and the entries it made.
struct Reader {
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    std::vector<std::string_view> lines;
    Index entries;

    char* room(std::size_t size) {
        if (size > capacity) {
            capacity = std::max(size, capacity * 2);
            buffer = std::make_unique_for_overwrite<char[]>(capacity);
        }
        return buffer.get();
    }
};

// The seed is taken by value so that a scan can hand over its job's record
// without copying it.
void read(Reader& reader, const ScanJob& job, std::optional<FileUsage> seed, const TimeZone& timeZone) {
    const std::size_t size = job.size > job.offset ? job.size - job.offset : 0;
    char* bytes = reader.room(size);
    const auto filled = readRange(job.path, job.offset, bytes, size);
    if (!filled) return;
    // A last line without its line feed may still be being written: it is
    // left for the next scan, which starts at its first byte.
    std::string_view all(bytes, *filled);
    const auto lastFeed = all.rfind('\n');
    const std::size_t consumed = lastFeed == std::string_view::npos ? 0 : lastFeed + 1;
    all = all.substr(0, consumed);
    std::string repaired;
    if (!text::isValidUtf8(all)) all = repaired = text::repairUtf8(all);

    reader.lines.clear();
    for (std::size_t start = 0; start < all.size();) {
        const auto end = std::min(all.find('\n', start), all.size());
        if (end > start) reader.lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    FileUsage record = parseLines(reader.lines, job.kind, std::move(seed), timeZone);
    reader.entries.insert_or_assign(job.path, IndexEntry{job.mtime, job.offset + consumed, std::move(record)});
}

// The processors this process may run on: more threads than that only
// queue behind each other.
std::size_t processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Threads that run the steps of one scan, started once for all of them.
// The calling thread is member 0.
class Team {
public:
    explicit Team(std::size_t width) {
        for (std::size_t member = 1; member < width; ++member) {
            try {
                threads_.emplace_back([this, member] { serve(member); });
            } catch (const std::system_error&) {
                break;  // fewer members; they share the work
            }
        }
    }
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;
    ~Team() {
        {
            std::lock_guard guard(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    [[nodiscard]] std::size_t width() const { return threads_.size() + 1; }

    // Runs body(member) on every member; returns when all have returned.
    void run(const std::function<void(std::size_t)>& body) {
        {
            std::lock_guard guard(lock_);
            body_ = &body;
            running_ = threads_.size();
            ++round_;
        }
        wake_.notify_all();
        body(0);
        std::unique_lock guard(lock_);
        done_.wait(guard, [&] { return running_ == 0; });
        body_ = nullptr;
    }

private:
    void serve(std::size_t member) {
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(std::size_t)>* body = nullptr;
            {
                std::unique_lock guard(lock_);
                wake_.wait(guard, [&] { return stop_ || round_ != seen; });
                if (stop_) return;
                seen = round_;
                body = body_;
            }
            (*body)(member);
            std::lock_guard guard(lock_);
            if (--running_ == 0) done_.notify_one();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)>* body_ = nullptr;  // guarded by lock_
    std::uint64_t round_ = 0;                                 // guarded by lock_
    std::size_t running_ = 0;                                 // guarded by lock_
    bool stop_ = false;                                       // guarded by lock_
    std::vector<std::thread> threads_;
};

struct Folder {
    std::string path;
    std::size_t root;  // which of the listing's roots it lies under
};

// The folders still to list; members take them as they come, so that a
// deep or wide tree keeps every member busy.
class FolderQueue {
public:
    explicit FolderQueue(std::vector<Folder> folders) : folders_(std::move(folders)) {}

    // Nothing once every folder is listed.
    std::optional<Folder> take() {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [&] { return !folders_.empty() || busy_ == 0; });
        if (folders_.empty()) return std::nullopt;
        Folder folder = std::move(folders_.back());
        folders_.pop_back();
        ++busy_;
        return folder;
    }

    // The folders found in one that was taken.
    void listed(std::vector<Folder>& found) {
        {
            std::lock_guard guard(lock_);
            std::move(found.begin(), found.end(), std::back_inserter(folders_));
            --busy_;
        }
        found.clear();
        ready_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::vector<Folder> folders_;  // guarded by lock_
    std::size_t busy_ = 0;         // guarded by lock_
};

// Calls log(member, root, path, attributes) for every "*.jsonl" item below
// the roots, hidden items skipped, with its attributes read relative to the
// open folder (which spares a path walk). Plain readdir with the entry types
// it reports, because path objects cost more than the listing itself. `path`
// lives until the call returns.
using LogVisitor = std::function<void(std::size_t member, std::size_t root, const std::string& path,
                                      const std::optional<Attributes>& attributes)>;

void listLogs(Team& team, const std::vector<std::string>& roots, const LogVisitor& log) {
    std::vector<Folder> start;
    for (std::size_t r = 0; r < roots.size(); ++r) {
        struct stat st {};
        if (::stat(roots[r].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) start.push_back({roots[r], r});
    }
    FolderQueue queue(std::move(start));
    team.run([&](std::size_t member) {
        std::vector<Folder> found;
        std::string path;
        while (auto folder = queue.take()) {
            if (DIR* dir = ::opendir(folder->path.c_str())) {
                const int fd = ::dirfd(dir);
                while (const dirent* e = ::readdir(dir)) {
                    const std::string_view name = e->d_name;
                    if (name.empty() || name.front() == '.') continue;  // also "." and ".."
                    path.assign(folder->path).append(1, '/').append(name);
                    bool isFolder = e->d_type == DT_DIR;
                    if (e->d_type == DT_UNKNOWN) {
                        struct stat st {};
                        isFolder = ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
                    }
                    if (name.ends_with(".jsonl")) {
                        struct stat st {};
                        std::optional<Attributes> attributes;
                        if (::fstatat(fd, e->d_name, &st, 0) == 0) attributes = attributesOf(st);
                        log(member, folder->root, path, attributes);
                    }
                    if (isFolder) found.push_back({path, folder->root});
                }
                ::closedir(dir);
            }
            queue.listed(found);
        }
    });
}

// What one member decided about the logs it listed: the files to read and
// the index entries they replace, and the entries kept as they are.
struct Decisions {
    std::vector<ScanJob> jobs;
    std::vector<Index::iterator> replaced;
    std::vector<Index::iterator> kept;
};

}  // namespace

void ScanCollector::store(std::string path, IndexEntry entry) {
    std::lock_guard guard(lock_);
    entries_.insert_or_assign(std::move(path), std::move(entry));
}

void ScanCollector::storeAll(Index entries) {
    std::lock_guard guard(lock_);
    // Nodes move into the larger map without being copied; of a path stored
    // before, the entry given now wins.
    if (entries_.size() < entries.size()) {
        std::swap(entries_, entries);
        entries_.merge(entries);
        return;
    }
    entries_.merge(entries);
    for (auto& [path, entry] : entries) entries_.insert_or_assign(path, std::move(entry));
}

Index ScanCollector::snapshot() {
    std::lock_guard guard(lock_);
    return std::exchange(entries_, {});
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    return currentUserAccount().home.value_or(std::string());
}

std::vector<LogCandidate> claudeAndCodexLogFiles(const std::string& root, const std::string& kind) {
    Team team(processorCount());
    std::vector<std::vector<LogCandidate>> found(team.width());
    listLogs(team, {root}, [&](std::size_t member, std::size_t, const std::string& path, const auto&) {
        found[member].push_back({path, kind, std::nullopt});
    });
    std::vector<LogCandidate> out;
    for (auto& part : found) std::move(part.begin(), part.end(), std::back_inserter(out));
    return out;
}

std::vector<LogCandidate> geminiLogFiles(const std::string& home) {
    std::vector<LogCandidate> out;
    const fs::path tmp = fs::path(home) / ".gemini" / "tmp";
    for (const std::string& d : listNames(tmp).value_or(std::vector<std::string>{})) {
        const fs::path folder = tmp / d;
        const fs::path chats = folder / "chats";
        const auto files = listNames(chats);
        if (!files) continue;
        const std::string root = geminiRoot(folder, d);
        for (const std::string& f : *files) {
            if (f.ends_with(".jsonl") && GeminiTranscript::isSessionFile(f))
                out.push_back({(chats / f).string(), "gemini", root});
        }
    }
    return out;
}

std::optional<std::string> readLogFile(const std::string& path, std::uint64_t offset, std::uint64_t limit) {
    std::string bytes(limit > offset ? limit - offset : 0, '\0');
    const auto filled = readRange(path, offset, bytes.data(), bytes.size());
    if (!filled) return std::nullopt;
    bytes.resize(*filled);
    return bytes;
}

void scanFile(std::size_t job, std::span<const ScanJob> jobs, const TimeZone& timeZone, ScanCollector& collector) {
    Reader reader;
    read(reader, jobs[job], jobs[job].seed, timeZone);
    collector.storeAll(std::move(reader.entries));
}

Index mergeScanned(Index reused, Index scanned) {
    // Moves nodes into the larger map; nothing is copied.
    if (scanned.size() >= reused.size()) {
        scanned.merge(reused);  // a path in both keeps its scanned entry
        return scanned;
    }
    for (const auto& entry : scanned) reused.erase(entry.first);
    reused.merge(scanned);
    return reused;
}

Index scan(Index index, const TimeZone& timeZone, double cutoff, const std::string& home) {
    Team team(processorCount());
    static const std::string kinds[] = {"claude", "codex"};

    // Each member decides on the logs it lists. The index is only looked up
    // while members list, so they share it without a lock; each takes the
    // record of a grown file out of its own entry, which no other touches.
    std::vector<Decisions> decisions(team.width());
    const auto decide = [&](std::size_t member, const std::string& path, const std::string& kind,
                            const std::optional<Attributes>& attrs, const std::optional<std::string>& geminiRoot) {
        if (!attrs || attrs->mtime < cutoff) return;  // its entry, if any, drops out below
        Decisions& d = decisions[member];
        const auto entry = index.find(path);
        if (entry != index.end() && entry->second.mtime == attrs->mtime && entry->second.size == attrs->size) {
            d.kept.push_back(entry);
            return;
        }
        std::optional<FileUsage> seed;
        std::uint64_t offset = 0;
        if (entry != index.end()) {
            if (attrs->size > entry->second.size) {
                offset = entry->second.size;
                seed = std::move(entry->second.stats);
            }
            d.replaced.push_back(entry);
        }
        if (!seed && kind == "gemini") seed = FileUsage{kind, geminiRoot};
        d.jobs.push_back({path, kind, attrs->mtime, attrs->size, offset, std::move(seed)});
    };
    listLogs(team, {home + "/.claude/projects", home + "/.codex/sessions"},
             [&](std::size_t member, std::size_t root, const std::string& path, const auto& attrs) {
                 decide(member, path, kinds[root], attrs, std::nullopt);
             });
    for (const LogCandidate& c : geminiLogFiles(home)) decide(0, c.path, c.kind, attributes(c.path), c.root);

    // Entries of files to read go, and so does what is left beyond the kept
    // entries: files no longer listed, too old or without attributes.
    std::size_t kept = 0;
    std::vector<ScanJob*> jobs;
    for (Decisions& d : decisions) {
        for (const auto& entry : d.replaced) index.erase(entry);
        kept += d.kept.size();
        for (ScanJob& job : d.jobs) jobs.push_back(&job);
    }
    if (index.size() > kept) {
        std::unordered_set<const void*> keep;
        for (const Decisions& d : decisions) {
            for (const auto& entry : d.kept) keep.insert(&*entry);
        }
        std::erase_if(index, [&](const auto& entry) { return !keep.contains(&entry); });
    }

    ScanCollector collector;
    if (!jobs.empty()) {
        std::atomic<std::size_t> next{0};
        team.run([&](std::size_t) {
            Reader reader;
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < jobs.size();)
                read(reader, *jobs[i], std::move(jobs[i]->seed), timeZone);
            collector.storeAll(std::move(reader.entries));
        });
    }
    return mergeScanned(std::move(index), collector.snapshot());
}

}  // namespace orvane::CostService
