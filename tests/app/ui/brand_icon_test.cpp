/*
 * Checks pixel by pixel the icon drawn for a session kind and the application's mark. The icon
 * tests point BrandIcon at a temporary image folder, render at 40 px and measure the result with
 * the helpers below: where the ink falls and what colour its most opaque pixel has. That folder is
 * state shared across tests, so cleanup() puts it back after each one. The mark tests sample
 * chosen pixels at 64 and at 1024 px, where the same shape must appear 16 times larger.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "app/ui/brand_icon.hpp"
#include "app/ui/orvane_mark.hpp"
#include "tests/app/app_test_main.hpp"

using namespace orvane;

namespace {

// Grows a box over the pixels with any alpha at all, so faint antialiased edges count too. A
// wholly clear image gives a null rectangle, whose isEmpty() is true.
QRect opaqueBounds(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The most opaque pixel's colour, un-premultiplied.
QColor strongest(const QImage& image) {
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The strict comparison keeps the first of equally opaque pixels; a clear image leaves
            // transparent black.
            if (c.alpha() > best.alpha()) best = c;
        }
    }
    return best;
}

// Compares channel by channel with the limit included and ignores alpha, so clear corners need a
// check of their own.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor kindColour(SessionKind kind) {
    const Color c = color(kind);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

}  // namespace

class BrandIconTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test, also a failed one, so no later test looks in a temporary folder that
    // is gone.
    void cleanup() { BrandIcon::setImageFolder(QStringLiteral(":/brand")); }

    // Shell and service, and an agent without a logo: the kind's symbol in
    // its colour, inside the centred 85 % square.
    void theSymbolFormInTheKindsColour() {
        QTemporaryDir empty;
        BrandIcon::setImageFolder(empty.path());
        for (SessionKind kind : allSessionKinds) {
            const QImage image = BrandIcon::pixmap(kind, 40).toImage();
            QCOMPARE(image.size(), QSize(40, 40));
            const QRect box = opaqueBounds(image);
            QVERIFY2(!box.isEmpty(), rawValue(kind).data());
            // 85 % of 40 is 34, centred: pixels 3 to 36.
            QVERIFY2(QRect(3, 3, 34, 34).contains(box), rawValue(kind).data());
            QVERIFY2(near(strongest(image), kindColour(kind), 8), rawValue(kind).data());
        }
    }

    // A logo, once there, is shown fitted with its aspect ratio and kept for
    // the process; shell kinds never look for one.
    void anAgentsLogoIsFittedAndKept() {
        QTemporaryDir folder;
        BrandIcon::setImageFolder(folder.path());
        const QImage before = BrandIcon::pixmap(SessionKind::codex, 40).toImage();
        QVERIFY(near(strongest(before), kindColour(SessionKind::codex), 8));

        // Fitted into 40 px, a 40 x 20 image keeps its full width and is centred in height: (40 -
        // 20) / 2 = 10 clear rows above and below.
        QImage wide(40, 20, QImage::Format_ARGB32);
        wide.fill(QColor(255, 0, 0));
        // The lookup above found no logo, and the file written now must still be picked up: a miss
        // must not be kept, only a found image.
        QVERIFY(wide.save(folder.filePath(QStringLiteral("codex.png"))));
        QVERIFY(wide.save(folder.filePath(QStringLiteral("shell.png"))));
        const QImage logo = BrandIcon::pixmap(SessionKind::codex, 40).toImage();
        QCOMPARE(opaqueBounds(logo), QRect(0, 10, 40, 20));
        QCOMPARE(logo.pixelColor(20, 20), QColor(255, 0, 0));

        // With the file gone, a red pixel can only come from the image kept in memory.
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("codex.png"))));
        QCOMPARE(BrandIcon::pixmap(SessionKind::codex, 40).toImage().pixelColor(20, 20), QColor(255, 0, 0));
        QVERIFY(near(strongest(BrandIcon::pixmap(SessionKind::shell, 40).toImage()), kindColour(SessionKind::shell), 8));
    }

    void theMarkAt64Pixels() {
        const QImage mark = orvaneMarkImage(64);
        QCOMPARE(mark.size(), QSize(64, 64));
        const QColor black(0, 0, 0), white(255, 255, 255), accent(209, 254, 23);
        // The rounded tile leaves its corners clear.
        QCOMPARE(mark.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(mark.pixelColor(63, 63).alpha(), 0);
        QVERIFY(near(mark.pixelColor(32, 4), black, 0));
        QVERIFY(near(mark.pixelColor(5, 32), black, 0));
        // The chevron: its tip at (30.6, 29.5), its arms toward (21.4, 22)
        // and (21.4, 37), 3.25 px wide.
        QVERIFY(near(mark.pixelColor(30, 29), white, 12));
        // At x 25.5, the middle of this column, the arms run near y 25.3 and 33.7, so rows 25 and
        // 34 lie on them.
        QVERIFY(near(mark.pixelColor(25, 25), white, 40));
        QVERIFY(near(mark.pixelColor(25, 34), white, 40));
        QVERIFY(near(mark.pixelColor(26, 29), black, 0));  // inside the angle
        // The underscore from x 27.6 to 42.6 at y 42.
        for (int x : {29, 35, 41}) QVERIFY2(near(mark.pixelColor(x, 42), accent, 12), qPrintable(QString::number(x)));
        QVERIFY(near(mark.pixelColor(46, 42), black, 0));
        QVERIFY(near(mark.pixelColor(35, 46), black, 0));
        QVERIFY(near(mark.pixelColor(35, 38), black, 0));
    }

    void theMarkOnItsDesignGrid() {
        // One pixel is one design unit here: the tip (490, 472) divided by 16 is the (30.6, 29.5)
        // of the small mark. The stroke is 3.25 x 16 = 52 units wide, 26 to each side, so 24 below
        // the underscore's middle is still coloured and 28 below is not.
        const QImage mark = orvaneMarkImage(1024);
        QVERIFY(near(mark.pixelColor(490, 472), QColor(255, 255, 255), 0));
        QVERIFY(near(mark.pixelColor(442, 672), QColor(209, 254, 23), 2));
        QVERIFY(near(mark.pixelColor(682, 672), QColor(209, 254, 23), 2));
        QVERIFY(near(mark.pixelColor(560, 672 + 24), QColor(209, 254, 23), 2));
        QVERIFY(near(mark.pixelColor(560, 672 + 28), QColor(0, 0, 0), 0));
        QVERIFY(near(mark.pixelColor(710, 672), QColor(0, 0, 0), 0));
    }
};

ORVANE_APP_TEST(BrandIconTest);
#include "brand_icon_test.moc"
