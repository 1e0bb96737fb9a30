/*
 * Opens the sheet on a page served from loopback and follows it from loading to ready or failed,
 * checking what is visible in each state. The tests share open(), whose link hook collects
 * addresses in opened_ instead of starting a browser, and init() empties that list before each
 * test. Closing is tried on its own, during a load, and must report the page as seen exactly once.
 */
#include "app/shell/whats_new_sheet.hpp"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"

using namespace orvane;

namespace {

// isVisibleTo() leaves out labels that are hidden within the sheet, so the texts of another load
// state don't appear in the list.
QStringList visibleTexts(QWidget& sheet) {
    QStringList texts;
    for (QLabel* label : sheet.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&sheet)) texts << label->text();
    }
    return texts;
}

}  // namespace

class WhatsNewSheetTest : public QObject {
    Q_OBJECT
    std::vector<QUrl> opened_;

    // The sheet has no parent, so the returned pointer owns it. The limit decides how long a
    // silent server is waited for.
    std::unique_ptr<WhatsNewSheet> open(const testing::LoopbackHttpServer& server,
                                        std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const QUrl url = server.base().resolved(QUrl(QStringLiteral("/updates/releases/1.4.0/index.html")));
        WhatsNewSheetOptions options;
        options.timeLimit = limit;
        options.openUrl = [this](const QUrl& link) { opened_.push_back(link); };
        auto sheet = std::make_unique<WhatsNewSheet>(WhatsNewPage{QStringLiteral("1.4.0"), url}, nullptr, options);
        sheet->show();
        return sheet;
    }

private slots:
    void init() { opened_.clear(); }

    // The page alone, with nothing it names fetched; its links leave for the
    // browser.
    void aLoadedPageShowsOnTheSheet() {
        testing::LoopbackHttpServer server;
        server.body = R"(<h1>What's new</h1><p>Faster panes.</p><img src="/tracker.png">)"
                      R"(<link rel="stylesheet" href="/style.css"><a href="/changelog">More</a>)";
        auto sheet = open(server);
        // Asked before the event loop has run, so the answer can't have been taken in yet.
        QCOMPARE(sheet->state(), WhatsNewSheet::LoadState::loading);
        QVERIFY(!sheet->page()->isVisible());
        QCOMPARE(sheet->size(), QSize(780, 640));
        QTRY_COMPARE(sheet->state(), WhatsNewSheet::LoadState::ready);
        QVERIFY(sheet->page()->isVisible());
        QVERIFY(sheet->page()->toPlainText().contains(QStringLiteral("Faster panes.")));
        QVERIFY(visibleTexts(*sheet).contains(QStringLiteral("v1.4.0")));
        // Leaves time for the image or the stylesheet to be requested; the one request counted is
        // the page itself.
        QTest::qWait(100);
        QCOMPARE(server.requests(), 1);
        emit sheet->page()->anchorClicked(QUrl(QStringLiteral("/changelog")));
        // Emitting the signal stands in for a click. The relative link is resolved against the
        // server and opened, while the file link is dropped, which leaves one entry.
        emit sheet->page()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        QCOMPARE(opened_.size(), std::size_t{1});
        QCOMPARE(opened_[0], server.base().resolved(QUrl(QStringLiteral("/changelog"))));
    }

    void anUnreachablePageShowsTheVersionAndAWord() {
        // The first two cases fail by their status. The third never answers, so the limit of 300
        // milliseconds makes it fail.
        const struct {
            int status;
            bool silent;
        } cases[] = {{404, false}, {500, false}, {200, true}};
        for (const auto& c : cases) {
            testing::LoopbackHttpServer server;
            server.status = c.status;
            server.silent = c.silent;
            auto sheet = open(server, std::chrono::milliseconds(300));
            QTRY_COMPARE(sheet->state(), WhatsNewSheet::LoadState::failed);
            const QStringList texts = visibleTexts(*sheet);
            QVERIFY(texts.contains(QStringLiteral("Orvane has been updated.")));
            QVERIFY(texts.contains(QStringLiteral("Can't load the release notes right now.")));
            QCOMPARE(texts.count(QStringLiteral("v1.4.0")), 2);  // above the word and in the footer
            QVERIFY(!sheet->page()->isVisible());
        }
    }

    // Return, the button or Escape, and while still loading too: seen once.
    void anyCloseCountsAsSeen() {
        for (int way = 0; way < 3; ++way) {
            testing::LoopbackHttpServer server;
            // Without an answer the sheet is still loading when it is closed.
            server.silent = true;
            auto sheet = open(server);
            QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
            QSignalSpy seen(sheet.get(), &WhatsNewSheet::seen);
            if (way == 0) QTest::keyClick(sheet.get(), Qt::Key_Return);
            if (way == 1) sheet->goButton()->click();
            if (way == 2) QTest::keyClick(sheet.get(), Qt::Key_Escape);
            QCOMPARE(seen.count(), 1);
            QVERIFY(!sheet->isVisible());
            // Closing a sheet that is already hidden must not report it a second time.
            sheet->close();
            QCOMPARE(seen.count(), 1);
        }
    }
};

ORVANE_APP_TEST(WhatsNewSheetTest);
#include "whats_new_sheet_test.moc"
