// Avatars and thumbnails of the Radar's cards, fetched through HttpFetch
// (HTTPS only, loopback HTTP in tests, 5 MB at most) and kept in memory by
// address. An address is fetched once; a failed one keeps its placeholder.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>

class QNetworkAccessManager;

namespace orvane {

class RadarImages : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 bodyCap = 5 << 20;
    static constexpr int keptImages = 300;

    explicit RadarImages(QObject* parent = nullptr);

    // The image once loaded; null before and after a failure.
    [[nodiscard]] QImage image(const QString& address) const { return images_.value(address); }
    // Starts the fetch unless the address is loaded, loading or failed.
    void request(const QString& address);
    [[nodiscard]] int fetches() const { return fetches_; }

signals:
    void loaded(const QString& address);

private:
    QNetworkAccessManager* network_;
    QHash<QString, QImage> images_;
    std::deque<QString> order_;  // oldest first, for eviction
    QSet<QString> pending_;
    QSet<QString> failed_;
    int fetches_ = 0;
};

}  // namespace orvane
