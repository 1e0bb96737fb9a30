/*
 * Brings an index of agent transcripts up to date and keeps it on disk. scan lists the candidate
 * files, lets planScan divide them into entries to keep and jobs to read, runs the jobs on several
 * threads and lays the fresh entries over the kept ones. While they run, the threads share an
 * atomic job counter and a collector that locks itself. readIndexFile and writeIndexFile load and
 * store such an index; scan calls neither, so joining the three is up to the caller.
 */
#include "app/report/shipped_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/platform/files.hpp"
#include "app/usage/cost_scan.hpp"

namespace orvane::ShippedService {
namespace {

// Bytes read at a time: memory stays bounded whatever a transcript's size.
constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
// Far beyond any real index: a file that size is not this program's.
constexpr std::size_t kMaxIndexBytes = std::size_t{512} << 20;

std::optional<Attributes> attributesOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Nanoseconds kept, so that an unchanged file compares equal to its stored time.
    const double mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    // off_t is signed: a negative size becomes 0 here, where the cast alone would turn it into a
    // huge unsigned one.
    return Attributes{mtime, static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)), S_ISREG(st.st_mode)};
}

// Entries the parallel reads hand over, under one lock.
class ScanCollector {
public:
    void add(std::string path, IndexEntry entry) {
        std::lock_guard guard(lock_);
        entries_.insert_or_assign(std::move(path), std::move(entry));
    }
    // Moves the entries out and leaves the map empty, so a second call returns nothing; scan calls
    // it after joining the threads.
    [[nodiscard]] Index snapshot() {
        std::lock_guard guard(lock_);
        return std::exchange(entries_, {});
    }

private:
    std::mutex lock_;
    Index entries_;  // guarded by lock_
};

// A file that cannot be read, or not for want of memory, gets no entry and
// is read from its start next time.
void runScanJob(const ScanJob& job, const TranscriptReader& reader, ScanCollector& collector) {
    // Only a lack of memory is absorbed. Another exception would leave the thread's function and
    // end the process, so a reader reports failure by returning false.
    try {
        Continuation continuation(job);
        if (!reader(job, continuation)) return;
        collector.add(job.path, std::move(continuation).finish());
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

std::vector<Candidate> listTranscripts(const std::string& home) {
    std::vector<Candidate> out;
    for (const char* kind : {"claude", "codex"}) {
        const std::string root = home + (std::string_view(kind) == "claude" ? "/.claude/projects" : "/.codex/sessions");
        for (CostService::LogCandidate& c : CostService::claudeAndCodexLogFiles(root, kind)) {
            auto attributes = attributesOf(c.path);
            out.push_back({std::move(c.path), std::move(c.kind), attributes});
        }
    }
    return out;
}

bool readTranscript(const ScanJob& job, Continuation& into) {
    auto file = openRegularFile(job.path);
    if (!file) return false;
    const auto window = std::make_unique_for_overwrite<char[]>(kWindowBytes);
    // From offset 0, full reads take a file of 2.5 MiB in windows of 1, 1 and 0.5 MiB. Bytes
    // appended after the listing lie beyond job.size and are left for a later scan.
    for (std::uint64_t at = job.offset; at < job.size;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, job.size - at));
        const ssize_t n = ::pread(file->fd.get(), window.get(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;  // shrunk since it was listed
        into.feed(std::string_view(window.get(), static_cast<std::size_t>(n)));
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

Index scan(const Index& index, const ScanOptions& options) {
    const std::vector<Candidate> candidates = listTranscripts(options.home);
    ScanPlan plan = planScan(index, candidates, options.cutoff);
    const TranscriptReader& reader = options.reader ? options.reader : TranscriptReader(readTranscript);
    ScanCollector collector;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Relaxed order is enough: the counter just hands out each index once, the jobs are
        // complete before a thread starts, and results pass through the collector's lock.
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < plan.jobs.size();)
            runScanJob(plan.jobs[i], reader, collector);
    };
    // Counts the calling thread: with 8 processors and 3 jobs the width is 3, so two threads are
    // started. Without jobs it is 0 and work returns at once.
    const std::size_t width = std::min(options.threads > 0 ? options.threads : CostService::processorCount(), plan.jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < width; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads share the work
        }
    }
    // The caller works too, so the jobs get done even if no thread could be started.
    work();
    for (std::thread& t : threads) t.join();
    Index out = std::move(plan.kept);
    for (auto& [path, entry] : collector.snapshot()) out.insert_or_assign(path, std::move(entry));
    return out;
}

Index readIndexFile(const std::filesystem::path& file) {
    const BoundedRead bytes = readFileBounded(file, kMaxIndexBytes);
    if (bytes.status != BoundedRead::Status::ok) return {};
    return decodeIndex(bytes.bytes).value_or(Index{});
}

bool writeIndexFile(const std::filesystem::path& file, const Index& index) {
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty() && ensurePrivateFolder(folder)) return false;
    return !replaceFileAtomically(file, encodeIndex(index), Durability::cache);
}

}  // namespace orvane::ShippedService
