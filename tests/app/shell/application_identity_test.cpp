#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include "app/platform/application_identity.hpp"
#include "app/shell/application.hpp"
#include "app/ui/orvane_mark.hpp"
#include "tests/app/app_test_main.hpp"

using namespace orvane;

class ApplicationIdentityTest : public QObject {
    Q_OBJECT
private slots:
    // Docks, launchers and notification servers match the program to its
    // desktop file by this one id; people read the display name.
    void oneIdForTheDesktop() {
        configureApplicationIdentity();
        QCOMPARE(QString::fromLatin1(applicationID()), QStringLiteral("org.orvane.Orvane"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("org.orvane.Orvane"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.orvane.Orvane"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Orvane"));
        QVERIFY(!QString::fromLatin1(applicationVersion()).isEmpty());
        QCOMPARE(QCoreApplication::applicationVersion(), QString::fromLatin1(applicationVersion()));
        const QIcon icon = QGuiApplication::windowIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    }

    // The installed icon is a file of its own; it must not drift from the
    // mark the program draws in its window, tray and sidebar.
    void theInstalledIconIsTheMark() {
        QSvgRenderer svg(QStringLiteral(ORVANE_FIXTURES_DIR "/../../resources/linux/org.orvane.Orvane.svg"));
        QVERIFY(svg.isValid());
        constexpr int size = 128;
        QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing, true);
            svg.render(&painter, QRectF(0, 0, size, size));
        }
        const QImage mark = orvaneMarkImage(size);
        int differing = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor a = drawn.pixelColor(x, y), b = mark.pixelColor(x, y);
                const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
                if (d > 40) ++differing;
            }
        }
        // Antialiasing differs along edges only.
        QVERIFY2(differing < size, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }
};

ORVANE_APP_TEST(ApplicationIdentityTest);
#include "application_identity_test.moc"
