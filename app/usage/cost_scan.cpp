#include "app/usage/cost_scan.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "core/activity/usage/cost_line_parsers.hpp"
#include "core/foundation/text.hpp"

namespace orvane::CostService {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGeminiMarkerName = ".project_root";

bool isGeminiSessionFile(std::string_view name) {
    return text::startsWith(name, "session-") && (text::endsWith(name, ".jsonl") || text::endsWith(name, ".json"));
}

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

// One stat call for both values; nanoseconds kept so that an unchanged file
// compares equal to its stored time.
std::optional<Attributes> attributes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    const double mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    return Attributes{mtime, static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0))};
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
    auto marker = readText(folder / kGeminiMarkerName);
    if (marker && text::isValidUtf8(*marker)) {
        const auto trimmed = text::trimWhitespace(*marker);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return name;
}

// Runs body(i) for i in [0, n) on up to one thread per core, the calling
// thread included; returns when all have finished.
template <class Body>
void parallelFor(std::size_t n, const Body& body) {
    if (n == 0) return;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) body(i);
    };
    const std::size_t width = std::min<std::size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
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

}  // namespace

void ScanCollector::store(std::string path, IndexEntry entry) {
    std::lock_guard guard(lock_);
    entries_.insert_or_assign(std::move(path), std::move(entry));
}

Index ScanCollector::snapshot() {
    std::lock_guard guard(lock_);
    return entries_;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

std::vector<LogCandidate> claudeAndCodexLogFiles(const std::string& root, const std::string& kind) {
    std::vector<LogCandidate> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    if (ec) return {};
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.starts_with('.')) {
            it.disable_recursion_pending();
            continue;
        }
        if (name.ends_with(".jsonl")) out.push_back({path.string(), kind, std::nullopt});
    }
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
            if (f.ends_with(".jsonl") && isGeminiSessionFile(f)) out.push_back({(chats / f).string(), "gemini", root});
        }
    }
    return out;
}

std::optional<std::string> readLogFile(const std::string& path, std::uint64_t offset, std::uint64_t limit) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    std::string bytes(limit > offset ? limit - offset : 0, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + filled, bytes.size() - filled,
                                  static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;  // the file shrank since it was listed
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

void scanFile(std::size_t job, std::span<const ScanJob> jobs, const TimeZone& timeZone, ScanCollector& collector) {
    const ScanJob& j = jobs[job];
    auto bytes = readLogFile(j.path, j.offset, j.size);
    if (!bytes) return;
    // A last line without its line feed may still be being written: it is
    // left for the next scan, which starts at its first byte.
    const auto lastFeed = bytes->rfind('\n');
    const std::size_t consumed = lastFeed == std::string::npos ? 0 : lastFeed + 1;
    bytes->resize(consumed);
    if (!text::isValidUtf8(*bytes)) *bytes = text::repairUtf8(*bytes);

    std::vector<std::string_view> lines;
    const std::string_view all = *bytes;
    for (std::size_t start = 0; start < all.size();) {
        const auto end = std::min(all.find('\n', start), all.size());
        if (end > start) lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    FileUsage record = parseLines(lines, j.kind, j.seed, timeZone);
    collector.store(j.path, IndexEntry{j.mtime, j.offset + consumed, std::move(record)});
}

Index mergeScanned(Index reused, Index scanned) {
    for (auto& [path, entry] : scanned) reused.insert_or_assign(path, std::move(entry));
    return reused;
}

Index scan(Index index, const TimeZone& timeZone, double cutoff, const std::string& home) {
    std::vector<LogCandidate> candidates = claudeAndCodexLogFiles(home + "/.claude/projects", "claude");
    auto codex = claudeAndCodexLogFiles(home + "/.codex/sessions", "codex");
    auto gemini = geminiLogFiles(home);
    candidates.insert(candidates.end(), std::make_move_iterator(codex.begin()), std::make_move_iterator(codex.end()));
    candidates.insert(candidates.end(), std::make_move_iterator(gemini.begin()),
                      std::make_move_iterator(gemini.end()));

    Index kept;
    std::vector<ScanJob> jobs;
    for (LogCandidate& c : candidates) {
        const auto attrs = attributes(c.path);
        if (!attrs || attrs->mtime < cutoff) continue;
        auto node = index.extract(c.path);
        if (node && node.mapped().mtime == attrs->mtime && node.mapped().size == attrs->size) {
            kept.insert(std::move(node));
            continue;
        }
        if (node && attrs->size > node.mapped().size) {
            const std::uint64_t offset = node.mapped().size;
            jobs.push_back({std::move(c.path), std::move(c.kind), attrs->mtime, attrs->size, offset,
                            std::move(node.mapped().stats)});
            continue;
        }
        std::optional<FileUsage> seed;
        if (c.kind == "gemini") seed = FileUsage{c.kind, c.root};
        jobs.push_back({std::move(c.path), std::move(c.kind), attrs->mtime, attrs->size, 0, std::move(seed)});
    }

    ScanCollector collector;
    parallelFor(jobs.size(), [&](std::size_t i) { scanFile(i, jobs, timeZone, collector); });
    return mergeScanned(std::move(kept), collector.snapshot());
}

}  // namespace orvane::CostService
