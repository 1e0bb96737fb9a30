// The remote-access section over a real server on loopback: the switch, the
// status, the QR code against libqrencode's own symbol and zbarimg's reading
// of it, the clipboard, regeneration and the server's error line.
#include "app/settings/pairing_section.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <qrencode.h>

#include <memory>
#include <vector>

#include "app/platform/settings_store.hpp"
#include "app/remote/remote_server.hpp"
#include "app/settings/qr_code_view.hpp"
#include "app/ui/elided_label.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/remote/loopback_remote.hpp"

using namespace orvane;
using orvane::testing::freePortRun;
using orvane::testing::wiredInterfaceAt;

namespace {

// Judges visibility relative to the top-level window, so a widget inside a hidden block counts as
// hidden even if it was never hidden itself. A null pointer counts as not shown.
bool shown(const QWidget* w) { return w != nullptr && w->isVisibleTo(w->window()); }

// Looks the expected text up in the string table, so these checks compare keys and not English
// wording.
QString text(std::string_view key) { return QString::fromStdString(L10n::t(key)); }

// Where the drawn code differs from libqrencode's level-M symbol of the
// link's UTF-8 bytes, module by module; empty when they agree. Every pixel
// of the symbol must be pure black or white (no smoothing), and the plate
// around it white.
QString differenceFromEncoder(QrCodeView& view, const QString& link) {
    // Grabbing renders the widget into an image, so the pixel coordinates below are the view's
    // own, the same ones symbolRect() is compared in.
    const QImage drawn = view.grab().toImage();
    const QRect symbol = QrCodeView::symbolRect();
    if (symbol.size() != QSize(132, 132)) return QStringLiteral("symbol is %1 wide").arg(symbol.width());
    const QByteArray bytes = link.toUtf8();
    // Version 0 lets libqrencode pick the smallest symbol that holds the bytes, so the module
    // count is known only from the result. The symbol belongs to the caller and has to go back
    // through QRcode_free.
    QRcode* code = QRcode_encodeData(static_cast<int>(bytes.size()),
                                     reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M);
    if (code == nullptr) return QStringLiteral("no symbol from libqrencode");
    const int n = code->width;
    QString difference;
    for (int r = 0; r < n && difference.isEmpty(); ++r) {
        for (int c = 0; c < n; ++c) {
            // Samples the middle of the module, which also works when 132 is not a multiple of n.
            // With n = 33 a module is 4 pixels wide and column 2 gives 2.5 * 132 / 33 = 10, inside
            // its pixels 8 to 11. With n = 29 column 1 gives 6.8, cut to 6, inside its span of
            // about 4.6 to 9.1.
            const int x = symbol.left() + static_cast<int>((c + 0.5) * symbol.width() / n);
            const int y = symbol.top() + static_cast<int>((r + 0.5) * symbol.height() / n);
            const bool dark = qGray(drawn.pixel(x, y)) < 128;
            // The modules lie row by row, one byte each, and the lowest bit alone says dark; the
            // other bits describe the module's role and have to be masked off.
            if (dark != ((code->data[r * n + c] & 1U) != 0)) {
                // Names row, then column, while the pixel messages below name x, then y.
                difference = QStringLiteral("module %1,%2").arg(r).arg(c);
                // Leaves the inner loop only; the outer one ends because the message is no longer
                // empty. Both paths then reach the free below.
                break;
            }
        }
    }
    QRcode_free(code);
    if (!difference.isEmpty()) return difference;
    // The centre samples miss blending at the module edges, so this pass reads the whole symbol.
    // QRect's right() and bottom() are the last pixels inside, hence <=.
    for (int y = symbol.top(); y <= symbol.bottom(); ++y) {
        for (int x = symbol.left(); x <= symbol.right(); ++x) {
            const QRgb p = drawn.pixel(x, y);
            if (p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255)) return QStringLiteral("grey pixel %1,%2").arg(x).arg(y);
        }
    }
    // One point 4 pixels left of the symbol and one 4 pixels below its last row; a scanner needs
    // this light margin to find the code.
    for (const QPoint p : {QPoint(symbol.left() - 4, symbol.center().y()), QPoint(symbol.center().x(), symbol.bottom() + 4)})
        if (drawn.pixel(p) != qRgb(255, 255, 255)) return QStringLiteral("plate not white at %1,%2").arg(p.x()).arg(p.y());
    return {};
}

}  // namespace

// Each test builds its own server and section over the fresh directory and settings store that
// init() makes. The section is given the server by reference and the store by pointer, so the
// tests declare the server first and the section is destroyed before it.
class PairingSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Its file lives in dir_, so it is declared after the directory and released before it.
    std::unique_ptr<SettingsStore> settings_;

    // Returns a server that is not started yet, bound to loopback. It takes a raw pointer to the
    // store, so init() must have run and the server must be gone before cleanup().
    std::unique_ptr<RemoteServer> make(int firstPort) {
        RemoteServer::Options options;
        options.address = QHostAddress(QHostAddress::LocalHost);
        options.firstPort = firstPort;
        // The token goes into the temporary directory too, so no test meets a token left by
        // another one.
        options.tokenFile = dir_->filePath(QStringLiteral("config/Orvane/remote-token")).toStdString();
        return std::make_unique<RemoteServer>(options, settings_.get());
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        settings_ = std::make_unique<SettingsStore>(dir_->filePath(QStringLiteral("config/Orvane/settings.json")).toStdString());
    }
    void cleanup() {
        // The store goes before the directory that holds its file.
        settings_.reset();
        dir_.reset();
    }

    // Off, then on by the switch: the port, the link and its code, which a
    // scanner reads back as the link; off again hides the pairing block.
    void switchesTheServerAndShowsItsLink() {
        const int base = freePortRun();
        // Zero means that no run of free ports was found.
        QVERIFY(base != 0);
        auto server = make(base);
        PairingSection section(*server, settings_.get());
        section.resize(560, 600);
        section.show();
        QVERIFY(!section.toggle()->isChecked());
        QCOMPARE(section.statusLabel()->text(), text("remote.status.off"));
        QVERIFY(!shown(section.pairingBlock()));
        QVERIFY(!shown(section.errorLabel()));
        QVERIFY(shown(section.privacyLabel()));
        QCOMPARE(section.privacyLabel()->text(), text("remote.privacy"));

        // The server's state is read right after the click with no event loop in between, so the
        // switch has to start it synchronously.
        section.toggle()->click();
        QVERIFY(server->isRunning());
        QVERIFY(section.toggle()->isChecked());
        // Formatting the expected text with base also proves that the server took the first port
        // of the run and not a later one.
        QCOMPARE(section.statusLabel()->text(),
                 QString::fromStdString(formatText(L10n::t("remote.status.running"), {base})));
        QVERIFY(shown(section.pairingBlock()));
        const QString link = *server->pairingURL();
        // The token follows the # and so is part of the fragment, which browsers do not send in
        // the request.
        QVERIFY(link.endsWith(QStringLiteral(":%1/#t=%2").arg(base).arg(QString::fromStdString(server->token()))));
        // Compares the full text, since the label may show a shortened form.
        QCOMPARE(section.linkLabel()->fullText(), link);
        QVERIFY(shown(section.qrCode()));
        QCOMPARE(differenceFromEncoder(*section.qrCode(), link), QString());

        // A second, independent check: the comparison above proves the modules, this one that a
        // reader can find and decode the picture as drawn. A missing zbarimg fails the test and
        // does not skip it.
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        QVERIFY2(!zbarimg.isEmpty(), "script/bootstrap installs zbar-tools");
        const QString png = dir_->filePath(QStringLiteral("qr.png"));
        QVERIFY(section.qrCode()->grab().save(png));
        QProcess zbar;
        // With --raw the output is the decoded data without the symbol type in front; the newline
        // after it is trimmed before comparing.
        zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(zbar.waitForFinished(10'000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), link);

        section.toggle()->click();
        QVERIFY(!server->isRunning());
        QVERIFY(!section.toggle()->isChecked());
        QCOMPARE(section.statusLabel()->text(), text("remote.status.off"));
        QVERIFY(!shown(section.pairingBlock()));
        // Switching off stores an explicit false; a missing key would give an empty optional and
        // fail here.
        QCOMPARE(settings_->boolValue(QStringLiteral("remote.enabled")), std::optional(false));
    }

    // The whole link reaches the clipboard however narrow the row; a new
    // token changes link and code and takes "Copied" back, as do 1.6 s.
    void copiesAndRegenerates() {
        const int base = freePortRun();
        QVERIFY(base != 0);
        auto server = make(base);
        // Started before the section exists, so the section has to pick up a running server
        // without its switch being clicked.
        server->start();
        PairingSection section(*server, settings_.get());
        section.resize(260, 600);
        section.show();
        const QString link = *server->pairingURL();
        // Proves that 260 pixels really shorten the link; otherwise the clipboard check below
        // would say nothing about narrow rows.
        QVERIFY(section.linkLabel()->shownText() != link);
        QCOMPARE(section.copyButton()->text(), text("remote.copyLink"));

        section.copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QCOMPARE(section.copyButton()->text(), text("remote.copied"));

        // Clicked at once, with no event loop run since the copy, so the label's return to its
        // first text comes from the new token and not from the timer.
        section.regenerateButton()->click();
        const QString renewed = *server->pairingURL();
        QVERIFY(renewed != link);
        QCOMPARE(section.linkLabel()->fullText(), renewed);
        QCOMPARE(differenceFromEncoder(*section.qrCode(), renewed), QString());
        QCOMPARE(section.copyButton()->text(), text("remote.copyLink"));

        section.copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), renewed);
        // The macro runs the event loop while it waits, which lets the timer fire; 4000 ms leaves
        // slack over the 1.6 s.
        QTRY_COMPARE_WITH_TIMEOUT(section.copyButton()->text(), text("remote.copyLink"), 4000);
    }

    // Shown again after the network moved: the link names the new address.
    void showingRenewsTheLink() {
        const int base = freePortRun();
        QVERIFY(base != 0);
        // The test changes this string later and expects the server to report the new address, so
        // it is declared before the server and outlives it.
        std::string address = "127.0.0.1";
        RemoteServer::Options options;
        options.firstPort = base;
        options.tokenFile = dir_->filePath(QStringLiteral("config/Orvane/remote-token")).toStdString();
        options.interfaces = wiredInterfaceAt(address);
        RemoteServer server(options, settings_.get());
        server.start();
        PairingSection section(server, settings_.get());
        section.show();
        QVERIFY(section.linkLabel()->fullText().startsWith(QStringLiteral("http://127.0.0.1:")));
        section.hide();
        address = "127.0.0.2";
        section.show();
        QVERIFY(section.linkLabel()->fullText().startsWith(QStringLiteral("http://127.0.0.2:")));
        QCOMPARE(differenceFromEncoder(*section.qrCode(), section.linkLabel()->fullText()), QString());
    }

    // Every port taken: the switch stays off and the error line shows the
    // server's text, which stays after a stop.
    void showsWhyItCouldNotStart() {
        const int base = freePortRun();
        QVERIFY(base != 0);
        // Holding the listeners here keeps the ports occupied until the test ends.
        std::vector<std::unique_ptr<QTcpServer>> taken;
        // Five ports, the same range the error text names: for a base of 5000, 5000 to 5004.
        for (int p = base; p < base + 5; ++p) {
            taken.push_back(std::make_unique<QTcpServer>());
            QVERIFY(taken.back()->listen(QHostAddress::LocalHost, static_cast<quint16>(p)));
        }
        auto server = make(base);
        PairingSection section(*server, settings_.get());
        section.show();
        section.toggle()->click();
        // The click itself would leave the switch on, so the section has to set it back when the
        // start fails.
        QVERIFY(!section.toggle()->isChecked());
        QCOMPARE(section.statusLabel()->text(), text("remote.status.off"));
        QVERIFY(!shown(section.pairingBlock()));
        const QString error = QString::fromStdString(formatText(L10n::t("remote.error.noPort"), {base, base + 4}));
        QVERIFY(shown(section.errorLabel()));
        QCOMPARE(section.errorLabel()->text(), error);
        section.toggle()->click();
        QCOMPARE(section.errorLabel()->text(), error);
        QVERIFY(shown(section.errorLabel()));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included after
// it.
ORVANE_APP_TEST(PairingSectionTest);
#include "pairing_section_test.moc"
