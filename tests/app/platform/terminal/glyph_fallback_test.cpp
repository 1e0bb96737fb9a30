// Characters the terminal font lacks come from an installed font that has
// them, inside their own cells.
#include <QRawFont>
#include <QTest>

#include "app/platform/terminal/glyph_fallback.hpp"
#include "app/platform/terminal/terminal_view.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::GlyphFallback;
using orvane::TerminalEngine;
using orvane::TerminalView;

namespace {

int inkIn(const QImage& img, QRect area, QColor background) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) ink += img.pixelColor(x, y) != background ? 1 : 0;
    }
    return ink;
}

}  // namespace

class GlyphFallbackTest : public QObject {
    Q_OBJECT
private slots:
    // Claude's record mark, a check mark, a prompt chevron, a CJK character
    // and an emoji, each a cell apart.
    void symbolsCjkAndEmojiHaveTheirGlyphs() {
        // The runs under one font family hold fontconfig to that family alone.
        if (!qEnvironmentVariableIsEmpty("FONTCONFIG_FILE")) QSKIP("fontconfig offers one family: nothing to fall back on");
        const QFont terminalFont(QStringLiteral("DejaVu Sans Mono"), 12);
        TerminalEngine engine;
        TerminalView view(&engine);
        view.setTerminalFont(terminalFont);
        view.setBackgroundColor(Qt::black);
        view.setForegroundColor(Qt::white);
        const QSizeF cell = view.cellSize();
        view.resize(static_cast<int>(cell.width() * 16) + 1, static_cast<int>(cell.height() * 2) + 1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        engine.feed("\xE2\x8F\xBA \xE2\x9C\x93 \xE2\x9D\xAF \xE4\xB8\xAD \xF0\x9F\x98\x80 x\x1b[?25l");
        const QImage img = view.grab().toImage();
        if (qEnvironmentVariableIsSet("ORVANE_SAVE_SHOT")) img.save(qEnvironmentVariable("ORVANE_SAVE_SHOT"));

        GlyphFallback fallback;
        fallback.reset(terminalFont, cell, QFontMetricsF(terminalFont).ascent());
        struct Case {
            char32_t ch;
            int col;
            int cells;
        };
        const Case cases[] = {{U'\u23FA', 0, 1}, {U'\u2713', 2, 1}, {U'\u276F', 4, 1}, {U'\u4E2D', 6, 2}, {U'\U0001F600', 9, 2}};
        auto cellRect = [&](int col, int cells) {
            return QRectF(col * cell.width(), 0, cells * cell.width(), cell.height()).toAlignedRect();
        };
        for (const auto& c : cases) {
            const QString name = QString::number(static_cast<uint>(c.ch), 16);
            // The font that draws it has the character: no missing-glyph box.
            const GlyphFallback::Glyph* glyph = fallback.glyphFor(c.ch, c.cells);
            const QFont drawnWith = glyph != nullptr ? glyph->font : terminalFont;
            QVERIFY2(QRawFont::fromFont(drawnWith).supportsCharacter(c.ch), qPrintable(name + " in " + drawnWith.family()));
            QVERIFY2(inkIn(img, cellRect(c.col, c.cells).adjusted(1, 1, -1, -1), Qt::black) > 0, qPrintable(name));
            // Its neighbour, a blank, stays blank: the glyph keeps to its cells.
            QVERIFY2(inkIn(img, cellRect(c.col + c.cells, 1).adjusted(1, 0, -1, 0), Qt::black) == 0, qPrintable(name));
        }
        // A character the terminal font has needs no other.
        QCOMPARE(fallback.glyphFor(U'x', 1), nullptr);
    }
};

ORVANE_APP_TEST(GlyphFallbackTest);
#include "glyph_fallback_test.moc"
