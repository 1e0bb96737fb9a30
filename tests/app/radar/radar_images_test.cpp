/*
 * Checks that an image address is fetched at most once, whether it succeeds or fails, and that
 * unusable answers leave a null image. A local server offers one good PNG, one body that is no
 * image and one that is too large, while the request count and the loaded signal show what
 * happened.
 */
#include "app/radar/radar_images.hpp"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include "tests/app/app_test_main.hpp"
#include "tests/app/net/loopback_http_server.hpp"

using namespace orvane;

class RadarImagesTest : public QObject {
    Q_OBJECT

private slots:
    void imagesLoadOnceAndFailuresKeepThePlaceholder() {
        testing::LoopbackHttpServer server;
        QImage red(4, 3, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it must be filled before the colour check
        // below means anything.
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        server.route(QStringLiteral("/a.png"), 200, png);
        server.route(QStringLiteral("/broken.png"), 200, "not an image");
        // One byte over the cap, the smallest body that is too large.
        server.route(QStringLiteral("/big.png"), 200, QByteArray(RadarImages::bodyCap + 1, 'x'));

        RadarImages images;
        QSignalSpy loaded(&images, &RadarImages::loaded);
        const QString a = server.base().toString() + QStringLiteral("/a.png");
        images.request(a);
        // Asked again before the first answer is in; both calls share one fetch.
        images.request(a);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(images.image(a).size(), QSize(4, 3));
        // PNG is lossless, so the colour can be compared exactly.
        QCOMPARE(images.image(a).pixelColor(1, 1), QColor(Qt::red));
        images.request(a);
        QCOMPARE(server.requests(), 1);

        const QString broken = server.base().toString() + QStringLiteral("/broken.png");
        const QString big = server.base().toString() + QStringLiteral("/big.png");
        images.request(broken);
        images.request(big);
        QVERIFY(QTest::qWaitFor([&] { return server.requests() == 3; }, 5000));
        // Failures send no loaded signal to wait for, and a counted request may not be answered
        // yet. The pause gives both replies time to be handled.
        QTest::qWait(300);
        images.request(broken);  // a failure is not fetched again
        QVERIFY(images.image(broken).isNull());
        QVERIFY(images.image(big).isNull());
        QCOMPARE(loaded.count(), 1);
        // Not a web address: nothing is fetched.
        for (const char* address : {"file:///etc/hostname", "javascript:x", "https://exa\nmple.com/a.png"}) {
            images.request(QString::fromUtf8(address));
        }
        // Counted at the loader, because fetches of those addresses would not show up at the test
        // server. The three are a, broken and big.
        QCOMPARE(images.fetches(), 3);
    }
};

ORVANE_APP_TEST(RadarImagesTest);
#include "radar_images_test.moc"
