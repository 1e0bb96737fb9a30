/*
 * Sorts listed files into index entries reused unread and jobs to read, then turns the bytes of
 * one job into a new entry. A Continuation is built from a job, fed the bytes in order and
 * finished once, as an rvalue. Bytes are cut into lines, lines gather in a batch, and each full
 * batch goes to the aggregation together with the statistics and message id so far, which come
 * back updated.
 */
#include "core/report/scan_plan.hpp"

#include "core/activity/weekly/shipped_scan.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ShippedService {
namespace {

// Lines handed to the aggregation at a time: its merging of intervals runs
// once per call.
constexpr std::size_t kBatchLines = 4096;

}  // namespace

ScanPlan planScan(const Index& index, std::span<const Candidate> candidates, double cutoff) {
    ScanPlan plan;
    for (const Candidate& c : candidates) {
        // The comparison is negated so that a NaN time drops out too.
        if (!c.attributes || !c.attributes->regular || !(c.attributes->mtime >= cutoff)) continue;
        const Attributes& a = *c.attributes;
        const auto old = text::isValidUtf8(c.path) ? index.find(c.path) : index.end();
        // The stored size is the offset consumed, so a file ending in an unfinished line differs
        // from its entry and gets a job again.
        if (old != index.end() && old->second.mtime == a.mtime && old->second.size == a.size) {
            plan.kept.insert_or_assign(c.path, old->second);
            continue;
        }
        ScanJob job{c.path, c.kind, a.mtime, a.size, 0, std::nullopt};
        // With 500 bytes indexed, a file of 800 continues at 500; one of 300, or of 500 with
        // another time, starts at 0 without old statistics.
        if (old != index.end() && old->second.size < a.size) {
            job.offset = old->second.size;
            job.previous = old->second;
        }
        plan.jobs.push_back(std::move(job));
    }
    return plan;
}

Continuation::Continuation(const ScanJob& job, std::size_t maxLineBytes)
    : maxLineBytes_(maxLineBytes), kind_(job.kind), mtime_(job.mtime), consumed_(job.offset) {
    if (job.previous) {
        stats_ = job.previous->stats;
        lastMessageID_ = job.previous->lastMessageID;
    }
}

void Continuation::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto feed = bytes.find('\n');
        if (feed == std::string_view::npos) {
            // Counted even for bytes that are dropped, so that consumed_ can step over the whole
            // line once its feed arrives.
            pending_ += bytes.size();
            if (skipping_) return;
            if (carry_.size() + bytes.size() > maxLineBytes_) {
                skipping_ = true;
                std::string().swap(carry_);
            } else {
                carry_.append(bytes);
            }
            return;
        }
        // Tests pending_ and not carry_, which is empty while a long line is passed over.
        if (pending_ > 0) {
            // The first feed ends the line carried over from earlier pieces.
            if (!skipping_ && carry_.size() + feed <= maxLineBytes_) {
                carry_.append(bytes.substr(0, feed));
                line(carry_);
            }
            skipping_ = false;
            std::string().swap(carry_);
            consumed_ += pending_ + feed + 1;
            pending_ = 0;
            bytes.remove_prefix(feed + 1);
            continue;
        }
        // Nothing is carried here, so whole lines are cut straight from the piece: "ab\ncd\nef"
        // consumes 6 bytes, and the next round carries "ef".
        const auto last = bytes.rfind('\n');
        lines(bytes.substr(0, last + 1));
        consumed_ += last + 1;
        bytes.remove_prefix(last + 1);
    }
}

void Continuation::lines(std::string_view complete) {
    for (std::size_t start = 0; start < complete.size();) {
        // Always finds a feed, since the caller's piece ends with one.
        const auto end = complete.find('\n', start);
        line(complete.substr(start, end - start));
        start = end + 1;
    }
}

void Continuation::line(std::string_view one) {
    if (one.empty() || one.front() != '{') return;  // the aggregation looks at records only
    if (one.size() > maxLineBytes_) return;
    batch_.emplace_back(text::isValidUtf8(one) ? std::string(one) : text::repairUtf8(one));
    if (batch_.size() < kBatchLines) return;
    // The state is moved out, so both members must be assigned again before the next batch.
    auto result = ShippedScan::aggregate(batch_, kind_, std::move(stats_), std::move(lastMessageID_));
    stats_ = std::move(result.stats);
    lastMessageID_ = std::move(result.lastClaudeMessageID);
    batch_.clear();
}

IndexEntry Continuation::finish() && {
    // Takes the last, partly filled batch. A line still in carry_ is left out, and consumed_ stops
    // before it, so a later job can read it from its start.
    auto result = ShippedScan::aggregate(batch_, kind_, std::move(stats_), std::move(lastMessageID_));
    return IndexEntry{mtime_, consumed_, std::move(result.stats), std::move(result.lastClaudeMessageID)};
}

}  // namespace orvane::ShippedService
