/*
 * Provides a share button that opens a popup with a scaled card preview, a format picker, and
 * actions that copy or save the image or copy a post text. The popup is built on first use, and
 * afterwards one sync step rewrites its look from the chosen format, the copied marks and the
 * service's current report. Each action changes that state and syncs again, as does a change in
 * the service. The preview and the exported image go through the same card painter, so they show
 * the same layout.
 */
#include "app/report/share_popover.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/report/report_painting.hpp"
#include "app/report/shipped_service.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/report/report_view_rules.hpp"

namespace orvane {
namespace {

// The box both formats must fit. The wide card is limited by this width, at 384 / 1200 = 0.32, and
// the tall one by the height below, at 270 / 1350 = 0.2.
constexpr double kPreviewWidth = 384;
constexpr double kPreviewHeight = 270;

// The colour channels are written as 0 to 255 and the alpha as 0 to 1, so opaque red becomes
// rgba(255, 0, 0, 1).
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// Leaves the button without icon or text, which syncPopover fills in. The object name is the key
// by which it finds the button again, so the two must match.
QToolButton* makeActionButton(const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(12, 12));
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: rgba(255, 255, 255, 0.06); border: 1px "
                                         "solid %2; border-radius: 13px; padding: 5px 10px; font-weight: 500; }")
                              .arg(css(qColor(Theme::textPrimary)), css(qColor(Theme::hairline))));
    return button;
}

void setAction(QAbstractButton* button, std::string_view icon, const QString& title) {
    button->setIcon(symbolIcon(icon, qColor(Theme::textPrimary)));
    button->setText(title);
}

}  // namespace

CardPreview::CardPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cardPreview"));
    setFixedSize(static_cast<int>(kPreviewWidth), static_cast<int>(kPreviewHeight));
}

// Only stores what to paint and schedules a repaint; it does not change whether the widget is
// visible. An empty story blanks the preview.
void CardPreview::show(std::optional<ShippedStory> story, ShippedCardFormat format, ShareCard::Context context) {
    story_ = std::move(story);
    format_ = format;
    context_ = std::move(context);
    update();
}

// The smaller ratio wins, so the whole card fits and keeps its shape: 384 × 201.6 for the wide
// one, 216 × 270 for the tall one.
double CardPreview::scale() const {
    const QSizeF card = ShareCard::cardSize(format_);
    return std::min(kPreviewWidth / card.width(), kPreviewHeight / card.height());
}

void CardPreview::paintEvent(QPaintEvent*) {
    if (!story_) return;
    const QSizeF card = ShareCard::cardSize(format_) * scale();
    // Centred in the band, so both formats keep the popover's height.
    const QRectF frame((width() - card.width()) / 2, (height() - card.height()) / 2, card.width(), card.height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(frame, 8, 8);
    p.save();
    p.setClipPath(clip);
    // The offset must come before the scale. The other way round, the tall card's 84 point offset
    // would itself be scaled by 0.2 to 16.8.
    p.translate(frame.topLeft());
    p.scale(scale(), scale());
    ShareCard::paint(p, *story_, format_, context_);
    p.restore();
    p.setPen(QPen(qColor(Theme::hairline), 1));
    p.drawPath(clip);
}

// The service is held by reference, so it has to outlive the button. Its change signal may arrive
// before the popup exists, which syncPopover allows for.
SharePopoverButton::SharePopoverButton(ShippedService::Service& service, Options options, QWidget* parent)
    : QAbstractButton(parent), service_(service), options_(std::move(options)) {
    setObjectName(QStringLiteral("shareButton"));
    setCursor(Qt::PointingHandCursor);
    setText(qs(L10n::t("shipped.share")));
    connect(this, &QAbstractButton::clicked, this, &SharePopoverButton::toggleOpen);
    connect(&service_, &ShippedService::Service::changed, this, &SharePopoverButton::syncPopover);
}

QSize SharePopoverButton::sizeHint() const {
    const QFont font = ReportPainting::font(this, 12.5, QFont::DemiBold);
    // The text gets 12 points for the icon, 6 for the gap and 24 for the two sides. These numbers
    // and the font mirror paintEvent, where the text starts at 12 + 12 + 6 = 30, so both places
    // must change together.
    return {static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text()))) + 12 + 6 + 24, 28};
}

void SharePopoverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ReportPainting::fillCapsule(p, QRectF(rect()), qColor(Theme::accent));
    const QColor ink(0, 0, 0, 217);
    const int icon = 12;
    p.drawPixmap(12, (height() - icon) / 2, symbolPixmap("square.and.arrow.up", icon, ink, devicePixelRatioF()));
    const QFont font = ReportPainting::font(this, 12.5, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    ReportPainting::drawLine(p, {12.0 + icon + 6, (height() - metrics.height()) / 2}, text(), font, ink);
}

// Asks the widget itself instead of keeping a flag, because a Qt popup also closes on its own when
// the user clicks outside it.
bool SharePopoverButton::isOpen() const { return popover_ != nullptr && popover_->isVisible(); }

void SharePopoverButton::toggleOpen() {
    if (isOpen()) {
        popover_->hide();
        return;
    }
    if (popover_ == nullptr) buildPopover();
    // Syncing comes before the size is adjusted, since it sets the button texts that decide the
    // width. The final width is then needed to centre the popup under the button.
    syncPopover();
    popover_->adjustSize();
    const QPoint below = mapToGlobal(QPoint(width() / 2, height() + 4));
    popover_->move(below.x() - popover_->width() / 2, below.y());
    popover_->show();
}

// Runs once and creates the widgets with their fixed styling. The look that follows the state,
// such as the chosen segment and the action titles, is left to syncPopover. The popup is a child
// of the button and is destroyed with it.
void SharePopoverButton::buildPopover() {
    popover_ = new QFrame(this, Qt::Popup);
    popover_->setObjectName(QStringLiteral("sharePopover"));
    popover_->setAttribute(Qt::WA_StyledBackground);
    // The rule names this one frame, because the picker and the divider are frames too and a plain
    // QFrame rule would give them the same border.
    popover_->setStyleSheet(QStringLiteral("QFrame#sharePopover { background: %1; border: 1px solid %2; "
                                           "border-radius: 10px; }")
                                .arg(css(qColor(Theme::panelBackground)), css(qColor(Theme::hairline))));
    auto* column = new QVBoxLayout(popover_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    // The format picker: one capsule, the chosen segment in the accent.
    auto* picker = new QFrame(popover_);
    picker->setObjectName(QStringLiteral("formatPicker"));
    picker->setStyleSheet(QStringLiteral("QFrame#formatPicker { background: rgba(255, 255, 255, 0.05); border: 1px "
                                         "solid %1; border-radius: 13px; }")
                              .arg(css(qColor(Theme::hairline))));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(3);
    for (ShippedCardFormat format : kShippedCardFormatAllCases) {
        auto* segment = new QPushButton(qs(cardFormatTitle(format, L10n::language())), picker);
        segment->setObjectName(format == ShippedCardFormat::landscape ? QStringLiteral("formatLandscape")
                                                                      : QStringLiteral("formatPortrait"));
        segment->setFlat(true);
        segment->setFixedHeight(22);
        segment->setCursor(Qt::PointingHandCursor);
        connect(segment, &QPushButton::clicked, this, [this, format] { setFormat(format); });
        segments->addWidget(segment);
    }
    column->addWidget(picker, 0, Qt::AlignHCenter);

    preview_ = new CardPreview(popover_);
    column->addWidget(preview_, 0, Qt::AlignHCenter);

    auto* images = new QHBoxLayout;
    images->setSpacing(8);
    QToolButton* copy = makeActionButton(QStringLiteral("copyImage"), popover_);
    connect(copy, &QToolButton::clicked, this, &SharePopoverButton::copyImage);
    QToolButton* save = makeActionButton(QStringLiteral("savePNG"), popover_);
    connect(save, &QToolButton::clicked, this, &SharePopoverButton::savePNG);
    images->addWidget(copy);
    images->addWidget(save);
    column->addLayout(images);
    // A layout can only be aligned once it has been added, because the column looks it up among
    // its own items.
    column->setAlignment(images, Qt::AlignHCenter);

    auto* divider = new QFrame(popover_);
    divider->setFixedSize(300, 1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(css(qColor(Theme::hairline))));
    column->addWidget(divider, 0, Qt::AlignHCenter);

    auto* posts = new QHBoxLayout;
    posts->setSpacing(8);
    QToolButton* linkedIn = makeActionButton(QStringLiteral("postLinkedIn"), popover_);
    // The tag is what copyPost uses to choose the text and syncPopover to choose the marked
    // button, so all three places must use the same strings.
    connect(linkedIn, &QToolButton::clicked, this, [this] { copyPost(QStringLiteral("in")); });
    QToolButton* x = makeActionButton(QStringLiteral("postX"), popover_);
    connect(x, &QToolButton::clicked, this, [this] { copyPost(QStringLiteral("x")); });
    posts->addWidget(linkedIn);
    posts->addWidget(x);
    column->addLayout(posts);
    column->setAlignment(posts, Qt::AlignHCenter);
}

// The search goes through all levels, so it also finds the format segments inside the picker. It
// gives null until the popup is built.
QAbstractButton* SharePopoverButton::actionButton(const QString& name) const {
    return popover_ != nullptr ? popover_->findChild<QAbstractButton*>(name) : nullptr;
}

// Rewrites everything that depends on state, so callers only change a field and call this. Each
// name looked up here must be one that buildPopover has set.
void SharePopoverButton::syncPopover() {
    if (popover_ == nullptr) return;
    const QString copied = qs(L10n::t("shipped.share.copied"));
    for (ShippedCardFormat format : kShippedCardFormatAllCases) {
        QAbstractButton* segment = actionButton(format == ShippedCardFormat::landscape ? QStringLiteral("formatLandscape")
                                                                                      : QStringLiteral("formatPortrait"));
        const bool chosen = format == format_;
        segment->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 11px; padding: 0 "
                           "12px; font-weight: 600; }")
                .arg(chosen ? QStringLiteral("rgba(0, 0, 0, 0.85)") : css(qColor(Theme::textSecondary)),
                     chosen ? css(qColor(Theme::accent)) : QStringLiteral("transparent")));
    }
    setAction(actionButton(QStringLiteral("copyImage")), copiedImage_ ? "checkmark" : "doc.on.doc",
              copiedImage_ ? copied : qs(L10n::t("shipped.share.copyImage")));
    setAction(actionButton(QStringLiteral("savePNG")), "square.and.arrow.down", qs(L10n::t("shipped.share.savePNG")));
    // An empty copiedPost_ equals neither tag, and it holds one tag at a time, so at most one post
    // button shows the mark.
    const bool inCopied = copiedPost_ == QStringLiteral("in");
    const bool xCopied = copiedPost_ == QStringLiteral("x");
    setAction(actionButton(QStringLiteral("postLinkedIn")), inCopied ? "checkmark" : "text.alignleft",
              inCopied ? copied : qs(L10n::t("shipped.share.postLinkedIn")));
    setAction(actionButton(QStringLiteral("postX")), xCopied ? "checkmark" : "bolt.horizontal",
              xCopied ? copied : qs(L10n::t("shipped.share.postX")));
    preview_->show(story(), format_, context());
}

// The format also feeds renderPNG and the proposed file name, so copying and saving follow the
// picker.
void SharePopoverButton::setFormat(ShippedCardFormat format) {
    format_ = format;
    syncPopover();
}

// Read anew on each call, so the next paint or export uses the current language and time zone.
ShareCard::Context SharePopoverButton::context() const {
    return {L10n::language(), service_.timeZone()};
}

// Empty while the service has no report. The preview is then blank, and the copy, save and post
// actions end without touching the clipboard or a file.
std::optional<ShippedStory> SharePopoverButton::story() const {
    const std::optional<ShippedReport>& report = service_.report();
    if (!report) return std::nullopt;
    return ShippedStory{*report, service_.streakDays(), service_.isPersonalBest()};
}

QByteArray SharePopoverButton::renderPNG() const {
    const std::optional<ShippedStory> s = story();
    if (!s) return {};
    return ShareCard::renderPNG(*s, format_, context());
}

void SharePopoverButton::copyImage() {
    const QByteArray png = renderPNG();
    if (png.isEmpty()) return;
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    copiedImage_ = true;
    syncPopover();
    // Each copy's own timer: a second copy does not prolong the mark.
    QTimer::singleShot(kCopiedMilliseconds, this, [this] {
        copiedImage_ = false;
        syncPopover();
    });
}

void SharePopoverButton::savePNG() {
    // The image is made before a path is asked for, so no dialog opens when there is nothing to
    // save.
    const QByteArray png = renderPNG();
    if (png.isEmpty()) return;
    const std::optional<ShippedReport>& report = service_.report();
    if (!report) return;
    const QString proposed = qs(exportFileName(report->weekStart, format_, context().zone));
    std::optional<QString> path;
    // A callback in the options takes the place of the file dialog. From either one, a missing or
    // empty path means that nothing is written.
    if (options_.askSavePath) {
        path = options_.askSavePath(window(), proposed);
    } else {
        // The dialog asks before it replaces a file.
        const QString chosen = QFileDialog::getSaveFileName(window(), QString(), proposed,
                                                            QStringLiteral("PNG image (*.png)"));
        if (!chosen.isEmpty()) path = chosen;
    }
    if (!path || path->isEmpty()) return;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly)) return;
    if (file.write(png) != png.size()) {
        file.cancelWriting();
        return;
    }
    (void)file.commit();
}

void SharePopoverButton::copyPost(const QString& tag) {
    const std::optional<ShippedStory> s = story();
    if (!s) return;
    const ShareCard::Context c = context();
    // Any tag other than "in" gives the X text, which takes no time zone.
    const std::string text = tag == QStringLiteral("in") ? s->linkedInPost(c.language, c.zone) : s->xPost(c.language);
    QGuiApplication::clipboard()->setText(qs(text));
    copiedPost_ = tag;
    syncPopover();
    QTimer::singleShot(kCopiedMilliseconds, this, [this, tag] {
        // Another post may have been copied in the meantime. If "in" is followed by "x" before
        // this fires, the first timer finds "x" and leaves it for the second timer to clear.
        if (copiedPost_ != tag) return;
        copiedPost_.reset();
        syncPopover();
    });
}

}  // namespace orvane
