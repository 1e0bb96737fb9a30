// The share card's export: the portrait card painted at 2× into a 2160 ×
// 2700 image and encoded as PNG, as a copy or a save does on the main thread.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/report/share_card.hpp"

using namespace orvane;

namespace {

// Builds the application on the first call and returns the same one afterwards, because Qt allows
// one per process and the benchmark function can be entered several times.
QApplication& shareCardApp() {
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "share_card_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // Must precede the constructor, which picks the platform plugin; offscreen needs no
        // display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

ShippedStory busyWeek() {
    ShippedReport r(dateFromSeconds(1772409600));
    r.agentSeconds = 5 * 3600;
    r.wallClockSeconds = 2 * 3600;
    r.secondsByKind = {{"claude", 3 * 3600}, {"codex", 2 * 3600}};
    r.maxConcurrency = 3;
    // The start is a Monday midnight in UTC, so this is Wednesday 15:00.
    r.peakConcurrencyAt = 1772409600 + 2 * 86400 + 15 * 3600;
    r.longestSessionSeconds = 2 * 3600;
    r.sessions = 14;
    r.prompts = 1234;
    r.toolCalls = 4321;
    r.outputTokens = 1'250'000;
    // Adds up to 18,000 s, matching the five agent hours and the split by kind.
    r.dailySeconds = {3600, 0, 10800, 3600, 0, 0, 0};
    for (std::size_t day = 0; day < 7; ++day) {
        // Gives 104 to 289, so the modulo never wraps.
        for (std::size_t hour = 8; hour < 20; ++hour) r.heatmap[day][hour] = static_cast<double>((day * 7 + hour * 13) % 3600);
    }
    r.git = {42, 17, 12345, 678};
    return ShippedStory{r, 5, true};
}

void BM_SharePortraitCardPNG(benchmark::State& state) {
    // Fonts and painting need the application first; starting it here stays untimed.
    shareCardApp();
    const ShippedStory story = busyWeek();
    const ShareCard::Context context{AppLanguage::en, TimeZone::utc()};
    for (auto _ : state) {
        QByteArray png = ShareCard::renderPNG(story, ShippedCardFormat::portrait, context);
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_SharePortraitCardPNG)->Unit(benchmark::kMillisecond);

}  // namespace
