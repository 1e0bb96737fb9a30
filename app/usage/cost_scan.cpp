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

// Bytes read at a time, so that memory stays bounded whatever a log's size.
constexpr std::size_t kWindowBytes = 1u << 20;
// A line up to this size is held whole, since the title reader parses it; of
// a longer one only its ends are kept, all that the usage markers are
// searched in anyway.
constexpr std::size_t kWholeLineBytes = 16u << 20;
// Of a line too long to hold: the bytes kept at each end, room for far more
// than longLineCharacters characters.
constexpr std::size_t kEndBytes = 256u << 10;

static_assert(kEndBytes >= 4 * longLineCharacters && kWholeLineBytes >= kEndBytes);

// What one worker keeps from file to file: the read window, the line carried
// from one window into the next, the lines' views and the entries it made.
struct Reader {
    std::unique_ptr<char[]> window = std::make_unique_for_overwrite<char[]>(kWindowBytes);
    // The unfinished line so far; its head only once it is too long to hold.
    std::string line;
    bool tooLong = false;
    std::string tail;  // the last bytes of a line too long to hold
    std::string repaired;
    std::vector<std::string_view> lines;
    Index entries;

    void reset() {
        line.clear();
        tooLong = false;
        tail.clear();
        // A giant line's buffer is not kept for the next file.
        if (line.capacity() > kWindowBytes) std::string().swap(line);
    }

    // A line that does not begin with "{" is skipped whatever follows.
    [[nodiscard]] bool skipping() const { return !line.empty() && line.front() != '{'; }

    // Adds the next bytes of the unfinished line.
    void carry(std::string_view piece) {
        if (skipping()) return;
        if (tooLong) {
            tail.append(piece);
            if (tail.size() > 2 * kEndBytes) tail.erase(0, tail.size() - kEndBytes);
            return;
        }
        if (line.size() + piece.size() <= kWholeLineBytes) {
            line.append(piece);
            return;
        }
        tooLong = true;
        if (piece.size() >= kEndBytes) {
            tail.assign(piece.substr(piece.size() - kEndBytes));
        } else {
            tail.assign(std::string_view(line).substr(line.size() - (kEndBytes - piece.size())));
            tail.append(piece);
        }
        line.resize(kEndBytes);
        line.shrink_to_fit();
    }
};

// The file's record continued with the given lines; the text repaired first
// where it is not valid UTF-8. Lines are cut at line feeds, which no repair
// moves, so repairing line by line gives what repairing the whole file would.
FileUsage parseText(Reader& reader, std::string_view text, std::string_view kind, FileUsage record,
                    const TimeZone& timeZone) {
    if (!text::isValidUtf8(text)) text = reader.repaired = text::repairUtf8(text);
    reader.lines.clear();
    for (std::size_t start = 0; start < text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        if (end > start) reader.lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parseLines(reader.lines, kind, std::move(record), timeZone);
}

// The carried line, ended by a line feed.
FileUsage finishLine(Reader& reader, std::string_view kind, FileUsage record, const TimeZone& timeZone) {
    if (!reader.tooLong) {
        record = parseText(reader, reader.line, kind, std::move(record), timeZone);
    } else {
        const std::string head = text::repairUtf8(reader.line);
        const std::string tail = text::repairUtf8(reader.tail);
        parseLineEnds(head, tail, record, timeZone);
    }
    reader.reset();
    return record;
}

// Reads the job's bytes window by window; the entry stops after the last
// line feed. A last line without its line feed may still be being written:
// it is left for the next scan, which starts at its first byte. Nothing is
// stored when the file cannot be opened or read.
// The seed is taken by value so that a scan can hand over its job's record
// without copying it.
void read(Reader& reader, const ScanJob& job, std::optional<FileUsage> seed, const TimeZone& timeZone) {
    // Non-blocking, so that a pipe given a transcript's name cannot stall the scan.
    const UniqueFd fd(::open(job.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return;
    reader.reset();
    FileUsage record = seed ? std::move(*seed) : FileUsage{job.kind};
    std::uint64_t at = job.offset;
    std::uint64_t consumed = job.offset;
    while (at < job.size) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, job.size - at));
        const ssize_t n = ::pread(fd.get(), reader.window.get(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        if (n == 0) break;  // shrunk since it was listed
        const std::string_view bytes(reader.window.get(), static_cast<std::size_t>(n));
        at += bytes.size();
        const auto firstFeed = bytes.find('\n');
        if (firstFeed == std::string_view::npos) {
            reader.carry(bytes);
            // A line that is skipped anyway need not be read through: a hole
            // of a sparse file holds no line feed.
            if (reader.skipping()) {
                const off_t data = ::lseek(fd.get(), static_cast<off_t>(at), SEEK_DATA);
                if (data > 0 && static_cast<std::uint64_t>(data) > at)
                    at = std::min<std::uint64_t>(static_cast<std::uint64_t>(data), job.size);
                else if (data < 0 && errno == ENXIO)
                    at = job.size;  // nothing but a hole up to the end
            }
            continue;
        }
        std::size_t from = 0;
        if (!reader.line.empty()) {
            reader.carry(bytes.substr(0, firstFeed));
            record = finishLine(reader, job.kind, std::move(record), timeZone);
            from = firstFeed + 1;
        }
        const auto lastFeed = bytes.rfind('\n');
        if (lastFeed + 1 > from)
            record = parseText(reader, bytes.substr(from, lastFeed + 1 - from), job.kind, std::move(record), timeZone);
        reader.carry(bytes.substr(lastFeed + 1));
        consumed = at - (bytes.size() - lastFeed - 1);
    }
    reader.reset();
    if (!record.title) record.title.emplace();  // as for a file read without a whole line
    reader.entries.insert_or_assign(job.path, IndexEntry{job.mtime, consumed, std::move(record)});
}

// A file that cannot be read for want of memory gets no entry, so it is
// read anew next time; the worker goes on with the next file.
void readCaught(Reader& reader, const ScanJob& job, std::optional<FileUsage> seed, const TimeZone& timeZone) {
    try {
        read(reader, job, std::move(seed), timeZone);
    } catch (const std::bad_alloc&) {
        reader.reset();
    }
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
        guarded(body, 0);
        std::unique_lock guard(lock_);
        done_.wait(guard, [&] { return running_ == 0; });
        body_ = nullptr;
    }

private:
    // The bodies catch what they can go on after; anything else ends this
    // member's part of the step, never the thread or the process.
    static void guarded(const std::function<void(std::size_t)>& body, std::size_t member) noexcept {
        try {
            body(member);
        } catch (...) {
        }
    }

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
            guarded(*body, member);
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

    // The folders found in one that was taken (lost when there is no room
    // for them, but the listing still ends).
    void listed(std::vector<Folder>& found) noexcept {
        {
            std::lock_guard guard(lock_);
            --busy_;
            try {
                folders_.reserve(folders_.size() + found.size());
                std::move(found.begin(), found.end(), std::back_inserter(folders_));
            } catch (const std::bad_alloc&) {
            }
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
                // Out of memory: the rest of this folder is left unlisted.
                try {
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
                } catch (const std::bad_alloc&) {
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

std::size_t processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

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
    readCaught(reader, jobs[job], jobs[job].seed, timeZone);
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
    return scanForChanges(std::move(index), timeZone, cutoff, home).index;
}

ScanOutcome scanForChanges(Index index, const TimeZone& timeZone, double cutoff, const std::string& home) {
    Team lister(listerCount(index.size(), processorCount()));
    static const std::string kinds[] = {"claude", "codex"};

    // Each member decides on the logs it lists. The index is only looked up
    // while members list, so they share it without a lock; each takes the
    // record of a grown file out of its own entry, which no other touches.
    std::vector<Decisions> decisions(lister.width());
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
    listLogs(lister, {home + "/.claude/projects", home + "/.codex/sessions"},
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
    const bool changed = !jobs.empty() || index.size() > kept;
    if (index.size() > kept) {
        std::unordered_set<const void*> keep;
        for (const Decisions& d : decisions) {
            for (const auto& entry : d.kept) keep.insert(&*entry);
        }
        std::erase_if(index, [&](const auto& entry) { return !keep.contains(&entry); });
    }

    ScanCollector collector;
    if (!jobs.empty()) {
        std::uint64_t bytes = 0;
        for (const ScanJob* job : jobs) bytes += job->size - std::min(job->size, job->offset);
        Team team(readerCount(jobs.size(), bytes, processorCount()));
        std::atomic<std::size_t> next{0};
        team.run([&](std::size_t) {
            Reader reader;
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < jobs.size();)
                readCaught(reader, *jobs[i], std::move(jobs[i]->seed), timeZone);
            collector.storeAll(std::move(reader.entries));
        });
    }
    return {mergeScanned(std::move(index), collector.snapshot()), changed};
}

}  // namespace orvane::CostService
