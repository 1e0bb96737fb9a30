/*
 * Draws the symbols the views use and inspects the pixels that come out. The main test walks the
 * list of names below, renders each one and hands the image to inkOf(), which counts the drawn
 * pixels and checks their colour. It then compares the length of the list with that of the symbol
 * set, so the two have to be changed together. The other tests cover a shape with a hole in it and
 * the results for a name that does not exist.
 */
#include <QImage>
#include <QPainter>
#include <QTest>

#include <string_view>

#include "app/ui/symbols.hpp"
#include "tests/app/app_test_main.hpp"

namespace {

// Every symbol the views name.
constexpr std::string_view kUsed[] = {
    "airplane.departure", "arrow.triangle.branch", "arrow.up.left", "arrow.uturn.backward", "bolt.shield",
    "checkmark", "chevron.right", "clock.arrow.circlepath", "diamond", "dot.radiowaves.left.and.right",
    "eurosign.circle", "exclamationmark.circle", "eye", "folder.badge.plus", "gearshape", "list.bullet.rectangle",
    "map", "moon.zzz", "pencil", "plus", "plus.circle", "plus.circle.fill", "power", "rectangle.3.group",
    "rectangle.compress.vertical", "rectangle.expand.vertical", "rectangle.split.1x2", "rectangle.split.2x1",
    "server.rack", "shield", "shield.slash", "shippingbox.fill", "sidebar.leading", "slider.horizontal.3",
    "sparkle", "sparkles", "speedometer", "square", "square.grid.2x2", "square.stack.3d.up", "terminal",
    "uiwindow.split.2x1", "xmark",
    // The history panel and the activity sheet.
    "checklist", "exclamationmark.triangle.fill", "globe",
    "hourglass", "person.2", "person.2.fill", "square.and.pencil", "wrench.and.screwdriver",
    "xmark.octagon.fill",
    // The cost panel's.
    "arrow.down.right", "arrow.up.right", "dollarsign.circle", "exclamationmark.circle.fill", "lock.shield",
    "questionmark.circle", "wifi.slash",
    "doc.badge.plus", "doc.text", "folder", "magnifyingglass", "puzzlepiece.extension", "xmark.circle.fill",
    // The review's.
    "checkmark.seal", "text.append",
    // The quota panel's.
    "arrow.clockwise", "bell.badge.fill", "person.crop.circle.badge.questionmark",
    // The worktrees sheet's and panel's.
    "checkmark.circle.fill", "doc.on.doc", "network", "shippingbox",
    // The Radar's.
    "newspaper", "wifi.exclamationmark", "star.fill", "flame", "chart.line.uptrend.xyaxis", "trophy",
    "checkmark.seal.fill", "puzzlepiece.extension.fill", "checkmark.shield.fill", "exclamationmark.shield.fill",
    "xmark.shield.fill", "arrow.up", "arrow.down", "play.rectangle", "bubble.left", "arrowtriangle.up.fill", "cpu",
    "point.3.connected.trianglepath.dotted", "brain", "hammer",
    // The welcome tour's.
    "bell.badge", "circle.hexagongrid.circle", "circle.hexagongrid.circle.fill",
    "play.fill",
    // The settings'.
    "bell.fill", "bell.slash.fill", "checkmark.bubble.fill", "circle.dashed", "flag.checkered", "hand.raised.fill",
    "paperplane.fill",
    // The weekly report's, its share cards' and its personas'.
    "bolt.fill", "bolt.horizontal", "calendar", "calendar.badge.clock", "chevron.left", "clock.fill", "figure.run",
    "flame.fill", "folder.fill", "metronome.fill", "moon.stars.fill", "square.and.arrow.down", "square.and.arrow.up",
    "square.stack.3d.up.fill", "sunrise.fill", "text.alignleft", "timer", "trophy.fill",
};

// Pixels drawn, and whether every drawn one has the colour asked for.
struct Ink {
    int drawn = 0;
    // Stays true for an image with nothing drawn, so it means something only together with the
    // count.
    bool allInColour = true;
};
// Counts each pixel with any alpha, but compares colours only above alpha 128. Premultiplied
// channels lose precision as alpha falls: at alpha 10 one step is about 25 of 255 once divided
// back, at 129 it is just under 2, which the tolerance of 2 covers.
Ink inkOf(const QImage& image, QColor colour) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0) continue;
            ++ink.drawn;
            // Edges are partly covered; their colour is still the one asked.
            if (c.alpha() > 128 && (std::abs(c.red() - colour.red()) > 2 || std::abs(c.green() - colour.green()) > 2 ||
                                    std::abs(c.blue() - colour.blue()) > 2)) {
                ink.allInColour = false;
            }
        }
    }
    return ink;
}

}  // namespace

class SymbolsTest : public QObject {
    Q_OBJECT
private slots:
    // Each is drawn in the one colour asked, sharp at a device pixel ratio.
    void everyUsedSymbolDrawsInItsColour() {
        // About (209, 254, 23) in 8-bit channels. The three differ widely, so swapped channels
        // would show up as a wrong colour.
        const QColor lime = QColor::fromRgbF(0.82f, 0.996f, 0.09f);
        for (std::string_view name : kUsed) {
            // A string_view need not end in a null byte, and the failure message has to, so the
            // name is copied.
            const QByteArray label(name.data(), static_cast<qsizetype>(name.size()));
            QVERIFY2(orvane::hasSymbol(name), label);
            // A size of 16 at a ratio of 2 must give 32 x 32 real pixels, with the ratio set on
            // the pixmap so that it still takes up 16.
            const QPixmap pm = orvane::symbolPixmap(name, 16, lime, 2.0);
            QCOMPARE(pm.size(), QSize(32, 32));
            QCOMPARE(pm.devicePixelRatio(), 2.0);
            const Ink ink = inkOf(pm.toImage().convertToFormat(QImage::Format_ARGB32), lime);
            // The bounds rule out a picture that is nearly empty and one that fills all 1024
            // pixels as a solid block.
            QVERIFY2(ink.drawn > 20 && ink.drawn < 32 * 32, label);
            QVERIFY2(ink.allInColour, label);
        }
        // Each listed name was found above, so equal counts mean that the set holds no symbol
        // missing from the list. A new symbol must be added to both, and a name listed twice would
        // upset the count.
        QCOMPARE(orvane::symbolNames().size(), qsizetype(std::size(kUsed)));
    }

    // The plus of the filled circle is cut out, not painted over.
    void aFilledSymbolKeepsItsCutOut() {
        QImage image = orvane::symbolPixmap("plus.circle.fill", 32, Qt::white).toImage();
        // The centre, where the bars of the plus cross, must be fully clear so that any background
        // shows through. The second point lies above the plus, inside the disc, and must be solid.
        QCOMPARE(image.pixelColor(16, 16).alpha(), 0);
        QCOMPARE(image.pixelColor(16, 4).alpha(), 255);
    }

    void anUnknownNameDrawsNothing() {
        QVERIFY(!orvane::hasSymbol("apple.logo"));
        QVERIFY(!orvane::hasSymbol(""));
        // An unknown name gives a null icon, which callers can test for, rather than an icon that
        // is blank.
        QVERIFY(orvane::symbolIcon("apple.logo", Qt::white).isNull());
        // Passes for a clear pixmap and for a null one alike, since the loops in inkOf() have no
        // pixels to visit in the latter.
        QCOMPARE(inkOf(orvane::symbolPixmap("apple.logo", 16, Qt::white).toImage(), Qt::white).drawn, 0);

        // The same call with a known name has to give real ink, so the null result above cannot
        // come from an opener that fails for all names.
        const QIcon icon = orvane::symbolIcon("xmark", Qt::white);
        QVERIFY(!icon.isNull());
        QVERIFY(inkOf(icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32), Qt::white).drawn > 20);
    }
};

ORVANE_APP_TEST(SymbolsTest);
#include "symbols_test.moc"
