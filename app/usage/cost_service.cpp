/*
 * Keeps the cost figures current through a chain in which each step starts the next: prices from
 * the cache file or the network, then index, scan and recompute in one worker task, then
 * publication by signal. The members are touched on the calling side only; worker tasks get copies
 * or moved values and hand their results back to a callback. A price step that fails still leads
 * on to the scan.
 */
#include "app/usage/cost_service.hpp"

#include <QNetworkAccessManager>

#include <system_error>
#include <utility>

#include "app/net/http_fetch.hpp"
#include "app/net/model_catalogue_source.hpp"
#include "app/platform/off_main_thread.hpp"
#include "app/platform/files.hpp"
#include "app/usage/cost_index_file.hpp"
#include "app/usage/cost_scan.hpp"
#include "core/activity/usage/cached_pricing.hpp"
#include "core/activity/weekly/week_formats.hpp"

namespace orvane::CostService {
namespace {

// Transcripts last written longer ago hold nothing of this week or the last.
constexpr double kScanWindow = 42 * 86400.0;
// The fetch caps the catalogue at 20 MiB; a cache far larger is not ours.
constexpr std::size_t kMaxPricingBytes = 64u << 20;


}  // namespace

// indexPath() builds on the header's name; this stops the build when it and the index file's own
// constant drift apart.
static_assert(std::string_view(Service::indexFileName) == CostIndexFile::fileName);

Service::Options Service::processOptions(const AppEnvironment& environment) {
    return {environment.dataFolder, environment.home, ModelCatalogueSource::defaultBase(), environment.now,
            [zone = environment.zone] { return zone; }};
}

Service::Service(Options options, QObject* parent)
    : QObject(parent),
      dataFolder_(std::move(options.dataFolder)),
      home_(std::move(options.home)),
      catalogueBase_(std::move(options.catalogueBase)),
      now_(options.now ? std::move(options.now) : [] { return orvane::now(); }),
      timeZone_(options.timeZone ? std::move(options.timeZone) : [] { return TimeZone::utc(); }),
      network_(new QNetworkAccessManager(this)) {
    // The error_code overload does not throw when the old file is absent or cannot be removed.
    std::error_code ignored;
    std::filesystem::remove(dataFolder_ / oldIndexFileName, ignored);
}

Service::~Service() = default;

// The flag is cleared in scanDone() alone, so a new way out of the chain must still lead there, or
// later requests are dropped for good.
void Service::refresh() {
    if (refreshing_) return;
    refreshing_ = true;
    // Taken before the worker gets the index, which leaves index_ empty whatever was held.
    indexing_ = index_.empty();
    emit changed();
    loadPricing();
}

void Service::publish(bool indexing, CostSummary summary, bool pricingMissing) {
    indexing_ = indexing;
    summary_ = std::move(summary);
    pricingMissing_ = pricingMissing;
    emit changed();
}

// --- Prices -----------------------------------------------------------------

void Service::loadPricing() {
    // The cache file matters only while no table is in memory. A stale table stays in place during
    // the fetch, so a failed fetch still leaves prices to reckon with.
    if (pricing_.empty()) {
        const BoundedRead file = readFileBounded(pricingPath(), kMaxPricingBytes);
        if (file.status == BoundedRead::Status::ok) {
            if (auto cached = CachedPricingCodec::decode(file.bytes)) {
                pricing_ = std::move(cached->table);
                pricingFetchedAt_ = cached->fetchedAt;
            }
        }
    }
    if (CostPricing::isFresh(pricingFetchedAt_, now_())) {
        pricingDone();
        return;
    }
    HttpFetch::get(*network_, ModelCatalogueSource::documentUrl(catalogueBase_), this, [this](HttpFetch::Result r) {
        if (r.outcome != HttpFetch::Result::Outcome::answered || r.status != 200) {
            pricingDone();
            return;
        }
        runOffMainThread(
            this, [body = std::move(r.body)] {
                return AgentCost::parsePricing(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
            },
            [this](PricingTable table) { applyFetchedTable(std::move(table)); });
    });
}

void Service::applyFetchedTable(PricingTable table) {
    // A catalogue that yields nothing leaves the table and its file alone.
    if (!table.empty()) {
        // One time for memory and file, so both grow stale together. The file is encoded from
        // pricing_ because table has been moved from by then.
        const Date fetchedAt = now_();
        pricing_ = std::move(table);
        pricingFetchedAt_ = fetchedAt;
        if (!ensurePrivateFolder(dataFolder_)) {
            (void)replaceFileAtomically(pricingPath(), CachedPricingCodec::encode({pricing_, fetchedAt}));
        }
    }
    pricingDone();
}

void Service::pricingDone() {
    pricingMissing_ = pricing_.empty();
    emit changed();
    loadIndexAndScan();
}

// --- Index and scan -----------------------------------------------------------

void Service::loadIndexAndScan() {
    // The index is decoded, scanned, encoded and summed up on the worker: a
    // large one takes tens of milliseconds each way. The worker has the
    // index until it hands it back, so it is never copied.
    struct Scanned {
        Index index;
        CostSummary summary;
        bool saved = false;
    };
    // Must be settled before std::exchange below empties index_.
    const bool readFile = index_.empty();
    const Date now = now_();
    const TimeZone zone = timeZone_();
    // With now at 10,000,000 s the cutoff is 10,000,000 - 3,628,800 = 6,371,200 s.
    const double cutoff = secondsSince1970(now) - kScanWindow;
    runOffMainThread(
        this,
        [held = std::exchange(index_, {}), saved = indexSaved_, pricing = pricing_, readFile, cutoff, now, zone, home = home_,
         file = indexPath()]() mutable {
            Scanned out;
            if (readFile) {
                held = CostIndexFile::read(file);
                // An index read as empty counts as unsaved, so the file is written below even when
                // the scan changes nothing.
                saved = !held.empty();
            }
            ScanOutcome scanned = scanForChanges(std::move(held), zone, cutoff, home);
            // Moved first, as write() and recompute() both read out.index. A failed write leaves
            // indexSaved_ false, so the next refresh tries again even if no log changed.
            out.index = std::move(scanned.index);
            // An index the file already holds is not written again.
            out.saved = (saved && !scanned.changed) || CostIndexFile::write(file, out.index);
            out.summary = recompute(out.index, pricing, ShippedService::weekStart(0, now, zone), now, zone);
            return out;
        },
        [this](Scanned scanned) {
            indexSaved_ = scanned.saved;
            scanDone(std::move(scanned.index), std::move(scanned.summary));
        });
}

// The flags change before the signal, so a directly connected slot sees the finished state and may
// start the next refresh.
void Service::scanDone(Index index, CostSummary summary) {
    index_ = std::move(index);
    summary_ = std::move(summary);
    indexing_ = false;
    refreshing_ = false;
    emit changed();
}

}  // namespace orvane::CostService
