// This week's token cost for the cost panel. A refresh, asked for each time
// the panel is shown, runs three steps one after the other: the price table
// (the cache file, fetched again once a day old), the incremental scan of
// the agents' logs and the recompute (both on a worker, with the index file
// read and written there too). One refresh at a time; a request while one runs
// is dropped. Failures are silent: the last good figures stay, and only
// pricingMissing() tells of a missing price table.
#pragma once

#include <QObject>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/platform/app_environment.hpp"
#include "core/activity/usage/agent_cost.hpp"
#include "core/activity/usage/cost_index.hpp"
#include "core/activity/usage/cost_summary.hpp"
#include "core/foundation/time.hpp"

class QNetworkAccessManager;

namespace orvane::CostService {

class Service : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Holds cost-index-v3.bin and models-pricing.json.
        std::filesystem::path dataFolder;
        // Whose agents' logs are scanned.
        std::string home;
        // Where the public model catalogue's "/api.json" is fetched from.
        QUrl catalogueBase;
        std::function<Date()> now;
        // UTC when empty.
        std::function<TimeZone()> timeZone;
    };
    // The data folder, home, clock and zone of `environment`, and the
    // built-in catalogue.
    [[nodiscard]] static Options processOptions(const AppEnvironment& environment);

    static constexpr const char* indexFileName = "cost-index-v3.bin";
    static constexpr const char* pricingFileName = "models-pricing.json";
    // The index file of an earlier format, removed at construction.
    static constexpr const char* oldIndexFileName = "cost-index.json";

    // Reads nothing yet.
    explicit Service(Options options, QObject* parent = nullptr);
    ~Service() override;

    // Starts a refresh unless one is running.
    virtual void refresh();
    [[nodiscard]] bool isRefreshing() const { return refreshing_; }

    // A refresh runs that began with nothing indexed in memory.
    [[nodiscard]] bool indexing() const { return indexing_; }
    [[nodiscard]] const CostSummary& summary() const { return summary_; }
    // After each pricing step: there is no price table at all.
    [[nodiscard]] bool pricingMissing() const { return pricingMissing_; }

    [[nodiscard]] const PricingTable& pricing() const { return pricing_; }
    [[nodiscard]] std::optional<Date> pricingFetchedAt() const { return pricingFetchedAt_; }
    // Between refreshes.
    [[nodiscard]] std::size_t indexedFiles() const { return index_.size(); }
    [[nodiscard]] std::filesystem::path indexPath() const { return dataFolder_ / indexFileName; }
    [[nodiscard]] std::filesystem::path pricingPath() const { return dataFolder_ / pricingFileName; }

signals:
    // After every change of what the service shows.
    void changed();

protected:
    // Shows the given figures as if a refresh had just published them: for
    // views tested over a service in a known state.
    void publish(bool indexing, CostSummary summary, bool pricingMissing);

private:
    void loadPricing();
    void applyFetchedTable(PricingTable table);
    void pricingDone();
    void loadIndexAndScan();
    void scanDone(Index index, CostSummary summary);

    std::filesystem::path dataFolder_;
    std::string home_;
    QUrl catalogueBase_;
    std::function<Date()> now_;
    std::function<TimeZone()> timeZone_;
    QNetworkAccessManager* network_;

    bool indexing_ = false;
    CostSummary summary_;
    bool pricingMissing_ = false;

    // Away on the worker while a refresh runs.
    Index index_;
    // The index file holds index_ as it is.
    bool indexSaved_ = false;
    PricingTable pricing_;
    std::optional<Date> pricingFetchedAt_;
    bool refreshing_ = false;
};

}  // namespace orvane::CostService
