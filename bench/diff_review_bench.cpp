// The review's hot paths: laying out a large hunk, painting a minified line,
// and showing a long file list, offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <string>

#include "app/git/diff_content.hpp"
#include "app/git/diff_file_row.hpp"
#include "app/platform/settings_store.hpp"
#include "core/git/diff_layout.hpp"

namespace {

using namespace orvane;

// Built on the first call and shared by the benchmarks that create widgets, which need a
// QApplication to exist first. argc and argv are static because QApplication keeps referring to
// them for as long as it lives, and the instance is never deleted.
QApplication& app() {
    static int argc = 1;
    static char name[] = "diff_review_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // Qt picks its platform plugin while the QApplication is constructed, so the variable has
        // to be set before that; offscreen needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// 4,000 lines: runs of two deletions followed by their two rewritten lines.
DiffFile pairedHunk() {
    DiffFile file;
    file.oldPath = file.newPath = "Sources/Session.swift";
    DiffHunk hunk;
    hunk.oldStart = hunk.newStart = 1;
    // Each of the 1,000 rounds adds two deletions and two additions, which gives 2,000 lines on
    // either side.
    hunk.oldCount = hunk.newCount = 2000;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        hunk.lines.push_back({DiffLineKind::deletion, "        let limit" + n + " = session.budget(for: .tokens) * 2 // old", i, {}});
        hunk.lines.push_back({DiffLineKind::deletion, "        if elapsed > threshold { return .idle }  // " + n, i, {}});
        hunk.lines.push_back({DiffLineKind::addition, "        let limit" + n + " = session.budget(for: .tokens) * 3 // new", {}, i});
        hunk.lines.push_back({DiffLineKind::addition, "        if elapsed >= threshold { return .idle } // " + n, {}, i});
    }
    file.hunks.push_back(std::move(hunk));
    return file;
}

void BM_DiffLayoutBuild4000(benchmark::State& state) {
    const DiffFile file = pairedHunk();
    for (auto _ : state) benchmark::DoNotOptimize(DiffLayout::build(file, 4000));
}
BENCHMARK(BM_DiffLayoutBuild4000)->Unit(benchmark::kMillisecond);

// One added line of 100,000 characters of minified JavaScript.
DiffFile minified(int variant) {
    // The current length goes into each function name, so the names differ: a0, then a51 after the
    // first 51 characters, then a103.
    std::string line;
    while (line.size() < 100000) line += "function a" + std::to_string(line.size()) + "(b,c){return b.map(d=>d+c*2)};var e=\"s\";";
    // The last piece overshoots, so the line is cut to exactly 100,000 characters, possibly in the
    // middle of a token.
    line.resize(100000);
    DiffFile file;
    file.newPath = "dist/app" + std::to_string(variant) + ".min.js";
    file.status = DiffFileStatus::added;
    DiffHunk hunk;
    hunk.oldStart = 0, hunk.oldCount = 0, hunk.newStart = 1, hunk.newCount = 1;
    hunk.lines.push_back({DiffLineKind::addition, line, {}, 1});
    file.hunks.push_back(std::move(hunk));
    return file;
}

// Paints the long line into an image. With cached set, the loop only repeats the painting of a
// file already laid out; without it, each round also pays for a change of file.
void paintLongRow(benchmark::State& state, bool wraps, bool cached) {
    app();
    QTemporaryDir dir;
    // The settings live in a temporary folder, so a run neither reads nor changes the user's own.
    // The wrap mode is stored before the view is constructed.
    SettingsStore settings((dir.path() + QStringLiteral("/settings.json")).toStdString());
    settings.setValue(DiffContent::wrapKey, wraps);
    DiffContent content(settings);
    content.resize(1200, 800);
    content.setAttribute(Qt::WA_DontShowOnScreen);
    content.show();
    QImage target(content.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const DiffFile files[] = {minified(0), minified(1)};
    // Incremented before use, so the first round takes files[1] while files[0] is on show, then
    // they alternate. No round is handed the file it already has.
    int turn = 0;
    content.setFile(files[0]);
    // The first layout and paint happen here, outside the timing, which the cached variants rely
    // on.
    content.viewport()->render(&target);
    for (auto _ : state) {
        // Another file: the layout is built and the row tokenized and shaped again.
        if (!cached) content.setFile(files[++turn % 2]);
        content.viewport()->render(&target);
    }
}

// The two flags are wraps and cached, so the variants ending in First are the ones that change the
// file in every round.
void BM_PaintRow100k_NoWrap(benchmark::State& state) { paintLongRow(state, false, true); }
void BM_PaintRow100k_NoWrapFirst(benchmark::State& state) { paintLongRow(state, false, false); }
void BM_PaintRow100k_Wrap(benchmark::State& state) { paintLongRow(state, true, true); }
void BM_PaintRow100k_WrapFirst(benchmark::State& state) { paintLongRow(state, true, false); }
BENCHMARK(BM_PaintRow100k_NoWrap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintRow100k_NoWrapFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintRow100k_Wrap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintRow100k_WrapFirst)->Unit(benchmark::kMillisecond);

// Handing 2,000 files to the list and painting it once.
void BM_FileList2000(benchmark::State& state) {
    // The list is a widget, so the application has to exist before it is constructed.
    app();
    std::vector<DiffFile> files;
    for (int i = 0; i < 2000; ++i) {
        DiffFile f;
        f.oldPath = f.newPath = "src/module" + std::to_string(i % 37) + "/file_" + std::to_string(i) + ".cpp";
        f.additions = i % 50;
        f.deletions = i % 7;
        files.push_back(f);
    }
    DiffFileList list;
    list.resize(DiffFileList::kWidth, 800);
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.show();
    QImage target(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Emptying the list first makes each round fill it from nothing instead of replacing 2,000
        // files with the same ones. Both calls are timed.
        list.setFiles({});
        list.setFiles(files);
        list.setSelectedPath(files[3].displayPath());
        list.viewport()->render(&target);
    }
}
BENCHMARK(BM_FileList2000)->Unit(benchmark::kMillisecond);

}  // namespace
