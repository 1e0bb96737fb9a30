#include "app/usage/cost_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/activity/usage/cost_line_parsers.hpp"
#include "core/foundation/text.hpp"

namespace orvane::CostService {
namespace {

namespace fs = std::filesystem;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);  // a failing close changes nothing for a reader
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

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

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The project a Gemini folder belongs to: its marker file's text, else the
// folder's own name.
std::string geminiRoot(const fs::path& folder, const std::string& name) {
    auto marker = readText(folder / GeminiTranscript::projectRootMarkerName);
    if (marker && text::isValidUtf8(*marker)) {
        const auto trimmed = text::trimWhitespace(*marker);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return name;
}

// Reads [offset, limit) into bytes, less when the file has shrunk since it
// was listed; false when it cannot be opened or read.
bool readInto(std::string& bytes, const std::string& path, std::uint64_t offset, std::uint64_t limit) {
    // Non-blocking, so that a pipe given a transcript's name cannot stall the scan.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return false;
    bytes.resize(limit > offset ? limit - offset : 0);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + filled, bytes.size() - filled,
                                  static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return true;
}

// scanFile with a buffer that one worker reuses from file to file.
void scanFileInto(std::string& bytes, const ScanJob& job, const TimeZone& timeZone, ScanCollector& collector) {
    if (!readInto(bytes, job.path, job.offset, job.size)) return;
    // A last line without its line feed may still be being written: it is
    // left for the next scan, which starts at its first byte.
    const auto lastFeed = bytes.rfind('\n');
    const std::size_t consumed = lastFeed == std::string::npos ? 0 : lastFeed + 1;
    std::string repaired;
    std::string_view all = std::string_view(bytes).substr(0, consumed);
    if (!text::isValidUtf8(all)) all = repaired = text::repairUtf8(all);

    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < all.size();) {
        const auto end = std::min(all.find('\n', start), all.size());
        if (end > start) lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    FileUsage record = parseLines(lines, job.kind, job.seed, timeZone);
    collector.store(job.path, IndexEntry{job.mtime, job.offset + consumed, std::move(record)});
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

// Runs body(i) for i in [0, n) on up to one thread per core, the calling
// thread included; returns when all have finished.
// Each worker gets a State of its own, passed to every body it runs.
template <class State = std::monostate, class Body>
void parallelFor(std::size_t n, const Body& body) {
    if (n == 0) return;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        State state{};
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) body(i, state);
    };
    const std::size_t width = std::min(n, processorCount());
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < width; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads; the remaining ones take the work
        }
    }
    work();
    for (auto& thread : pool) thread.join();
}

// A listed log with the attributes read beside it.
struct Listed {
    LogCandidate candidate;
    std::optional<Attributes> attributes;
};

struct FolderListing {
    std::vector<Listed> logs;
    std::vector<std::string> folders;
};

// One folder's items, hidden ones skipped: "*.jsonl" items with their
// attributes (read relative to the open folder, which spares a path walk)
// and the subfolders to descend into. Plain readdir with the entry types it
// reports, because path objects cost more than the listing itself.
FolderListing listFolder(const std::string& folder, const std::string& kind) {
    FolderListing out;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return out;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.empty() || name.front() == '.') continue;  // also "." and ".."
        std::string path = folder + '/' + e->d_name;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (name.ends_with(".jsonl")) {
            struct stat st {};
            std::optional<Attributes> attributes;
            if (::fstatat(fd, e->d_name, &st, 0) == 0) attributes = attributesOf(st);
            out.logs.push_back({{path, kind, std::nullopt}, attributes});
        }
        if (isFolder) out.folders.push_back(std::move(path));
    }
    ::closedir(dir);
    return out;
}

// Every "*.jsonl" item below root, a level of folders at a time with the
// folders of a level listed side by side.
std::vector<Listed> listLogs(const std::string& root, const std::string& kind) {
    std::vector<Listed> logs;
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return logs;
    std::vector<std::string> level = {root};
    while (!level.empty()) {
        std::vector<FolderListing> listings(level.size());
        parallelFor(level.size(), [&](std::size_t i, auto&) { listings[i] = listFolder(level[i], kind); });
        std::vector<std::string> next;
        for (auto& listing : listings) {
            std::move(listing.logs.begin(), listing.logs.end(), std::back_inserter(logs));
            std::move(listing.folders.begin(), listing.folders.end(), std::back_inserter(next));
        }
        level = std::move(next);
    }
    return logs;
}

}  // namespace

void ScanCollector::store(std::string path, IndexEntry entry) {
    std::lock_guard guard(lock_);
    entries_.insert_or_assign(std::move(path), std::move(entry));
}

Index ScanCollector::snapshot() {
    std::lock_guard guard(lock_);
    return std::exchange(entries_, {});
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

std::vector<LogCandidate> claudeAndCodexLogFiles(const std::string& root, const std::string& kind) {
    std::vector<LogCandidate> out;
    for (Listed& log : listLogs(root, kind)) out.push_back(std::move(log.candidate));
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
    std::string bytes;
    if (!readInto(bytes, path, offset, limit)) return std::nullopt;
    return bytes;
}

void scanFile(std::size_t job, std::span<const ScanJob> jobs, const TimeZone& timeZone, ScanCollector& collector) {
    std::string buffer;
    scanFileInto(buffer, jobs[job], timeZone, collector);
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
    std::vector<Listed> listed = listLogs(home + "/.claude/projects", "claude");
    auto codex = listLogs(home + "/.codex/sessions", "codex");
    std::move(codex.begin(), codex.end(), std::back_inserter(listed));
    for (LogCandidate& c : geminiLogFiles(home)) {
        auto attrs = attributes(c.path);
        listed.push_back({std::move(c), attrs});
    }

    // Entries are kept where they are: a scan in which little changed then
    // looks each path up once and moves nothing.
    std::vector<std::string_view> kept;
    std::vector<ScanJob> jobs;
    for (auto& [c, attrs] : listed) {
        const auto entry = index.find(c.path);
        if (!attrs || attrs->mtime < cutoff) {
            if (entry != index.end()) index.erase(entry);
            continue;
        }
        if (entry != index.end() && entry->second.mtime == attrs->mtime && entry->second.size == attrs->size) {
            kept.push_back(c.path);
            continue;
        }
        std::optional<FileUsage> seed;
        std::uint64_t offset = 0;
        if (entry != index.end() && attrs->size > entry->second.size) {
            offset = entry->second.size;
            seed = std::move(entry->second.stats);
        } else if (c.kind == "gemini") {
            seed = FileUsage{c.kind, c.root};
        }
        if (entry != index.end()) index.erase(entry);
        jobs.push_back({std::move(c.path), std::move(c.kind), attrs->mtime, attrs->size, offset, std::move(seed)});
    }
    // What is left beyond the kept entries was not listed: deleted or moved.
    if (index.size() > kept.size()) {
        const std::unordered_set<std::string_view> keep(kept.begin(), kept.end());
        std::erase_if(index, [&](const auto& entry) { return !keep.contains(entry.first); });
    }

    ScanCollector collector;
    parallelFor<std::string>(jobs.size(), [&](std::size_t i, std::string& buffer) {
        scanFileInto(buffer, jobs[i], timeZone, collector);
    });
    return mergeScanned(std::move(index), collector.snapshot());
}

}  // namespace orvane::CostService
