/*
 * Takes each address from pending to a decoded image or a lasting failure. The reply handler
 * clears the pending mark first, and loaded goes out only after the image is stored, so a listener
 * can read it at once.
 */
#include "app/radar/radar_images.hpp"

#include <QNetworkAccessManager>
#include <QUrl>

#include <chrono>

#include "app/net/http_fetch.hpp"
#include "core/radar/radar_cards.hpp"

namespace orvane {

RadarImages::RadarImages(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {}

void RadarImages::request(const QString& address) {
    if (images_.contains(address) || pending_.contains(address) || failed_.contains(address)) return;
    if (!RadarCards::isOpenableLink(address.toStdString())) {
        failed_.insert(address);
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        failed_.insert(address);
        return;
    }
    pending_.insert(address);
    ++fetches_;
    HttpFetch::Limits limits;
    limits.bodyCap = bodyCap;
    limits.timeLimit = std::chrono::seconds(30);
    HttpFetch::get(*network_, url, this, [this, address](HttpFetch::Result result) {
        pending_.remove(address);
        QImage decoded;
        if (result.outcome == HttpFetch::Result::Outcome::answered && result.status == 200) {
            decoded.loadFromData(result.body);
        }
        // A failed fetch, a status other than 200 and a body that does not decode all arrive here
        // as a null image. No signal tells of them.
        if (decoded.isNull()) {
            failed_.insert(address);
            return;
        }
        images_.insert(address, decoded);
        order_.push_back(address);
        // Storing image 301 drops the oldest one, whose address may then be fetched anew.
        while (static_cast<int>(order_.size()) > keptImages) {
            images_.remove(order_.front());
            order_.pop_front();
        }
        emit loaded(address);
    }, limits);
}

}  // namespace orvane
