/*
 * Draws the news of the Radar: the full page of videos and stories, and the short teaser that
 * leads to it. NewsContent and NewsTeaser both listen to the service's changed signal and run
 * sync, which compares the service's state with what is on screen and builds widgets again only
 * when they differ. Cards, rows and tiles get their data, link and age text once, in the
 * constructor, and are replaced rather than updated. Their child widgets let the mouse through, so
 * the whole surface acts as one button; the comments button in a story row is the exception.
 */
#include "app/radar/news_views.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/radar/news_service.hpp"
#include "app/radar/radar_style.hpp"
#include "app/radar/radar_widgets.hpp"
#include "app/ui/elided_label.hpp"
#include "app/ui/hover_fade.hpp"
#include "app/ui/symbols.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/l10n/locale_formats.hpp"
#include "core/model/theme.hpp"

namespace orvane::radar {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString t(const char* key) { return qs(L10n::t(key)); }

// When timeAgo has no wording for the date the result is an empty string, so the label is blank
// instead of the card failing.
QString ago(Date date, Date now) { return qs(timeAgo(L10n::language(), date, now).value_or(std::string())); }

constexpr AdaptiveGrid::Shape newsGrid{224, 310, 14, 14};
constexpr AdaptiveGrid::Shape teaserGrid{230, 350, 8, 8};

// Strips every slash at the end, so a path that starts with a slash can be added without doubling
// it; a base ending in /mock// comes out ending in /mock.
std::string baseText(const QUrl& url) {
    QString s = url.toString();
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s.toStdString();
}

}  // namespace

// The values are matched by position: watch pages, thumbnails, then discussions. Reordering the
// fields of NewsSites would swap the links without a compile error, as all three are strings.
RadarCards::NewsSites newsSites(const NewsService::Service& news) {
    const auto& o = news.options();
    return {baseText(o.watchBase), baseText(o.thumbnailBase), baseText(o.storySiteBase)};
}

// --- VideoCard ----------------------------------------------------------------

VideoCard::VideoCard(const AIVideo& video, const RadarCards::NewsSites& sites, RadarImages* images, Date now,
                     QWidget* parent)
    : QAbstractButton(parent), link_(qs(video.watchURL(sites.watch))) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(plainTip(qs(video.title)));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Makes the layout ask heightForWidth for the height at the width it hands out; without it the
    // card would keep the height of sizeHint at any width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* thumb = new RemoteImage(images, qs(video.thumbnailURL(sites.thumbnail)), 9, this);
    thumb->setAspect(16.0 / 9.0);
    thumb->setPlaceholderSymbol("play.rectangle");
    thumb->setStroke(tint(Theme::hairline));
    // Kept under a more general type. The hover handlers cast it back to RemoteImage, so nothing
    // else may be stored here.
    thumbnail_ = thumb;
    column->addWidget(thumb);
    column->addWidget(new TwoLineText(qs(video.title), radar::font(13.5, QFont::DemiBold), tint(Theme::textPrimary), this));
    auto* meta = new QHBoxLayout;
    meta->setSpacing(5);
    meta->addWidget(textLabel(qs(video.channel), radar::font(11.5, QFont::Medium), tint(Theme::textSecondary), this));
    meta->addWidget(textLabel(ago(video.publishedAt, now), radar::font(11.5), tint(Theme::textSecondary, 0.7), this));
    meta->addStretch(1);
    arrow_ = symbolLabel("arrow.up.right", 11, tint(Theme::textSecondary), this);
    // Hidden until the mouse is over the card. The stretch before it gives up the room when it
    // appears, so the texts on the left stay in place.
    arrow_->hide();
    meta->addWidget(arrow_);
    column->addLayout(meta);
    // Has to come after all children are made, since findChildren sees only those that exist. A
    // child added later would swallow clicks meant for the card.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [this] { (void)openLink(link_); });
}

// Adds up the column built in the constructor: thumbnail, gap of 8, two title lines, gap of 8, the
// channel line and 2 spare pixels. At a width of 260 the 16:9 picture takes about 146 of them. Two
// title lines are counted even for a short title, so cards of one width are equally tall. Fonts
// and spacing changed there must be changed here too.
int VideoCard::heightForWidth(int width) const {
    return thumbnail_->heightForWidth(width) + 8 + 2 * QFontMetrics(radar::font(13.5, QFont::DemiBold)).lineSpacing() +
           8 + QFontMetrics(radar::font(11.5)).height() + 2;
}

// 260 is only a starting width; the height is worked out for it in the same way as for a real one.
QSize VideoCard::sizeHint() const { return {260, heightForWidth(260)}; }

void VideoCard::enterEvent(QEnterEvent* event) {
    static_cast<RemoteImage*>(thumbnail_)->setStroke(tint(Theme::accent, 0.4));
    arrow_->show();
    QAbstractButton::enterEvent(event);
}

// Puts back the stroke and the hidden arrow set up in the constructor, so the resting look is
// written in both places.
void VideoCard::leaveEvent(QEvent* event) {
    static_cast<RemoteImage*>(thumbnail_)->setStroke(tint(Theme::hairline));
    arrow_->hide();
    QAbstractButton::leaveEvent(event);
}

// --- StoryRow -----------------------------------------------------------------

namespace {

// The comment count of a story as a button of its own, painted by hand: a bubble symbol with the
// number beside it.
class CommentsButton : public QAbstractButton {
public:
    CommentsButton(std::int64_t comments, QWidget* parent) : QAbstractButton(parent) {
        setText(QString::number(comments));
        setCursor(Qt::PointingHandCursor);
        setToolTip(qs(formatText(L10n::t("discover.news.comments"), {comments})));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Called by the row when the pointer enters or leaves it, so the count lights up with the
    // whole row and not just under the pointer.
    void setBright(bool bright) {
        bright_ = bright;
        update();
    }
    [[nodiscard]] QSize sizeHint() const override {
        // Symbol 11, gap 4, the number and 2 spare pixels: a number 20 pixels wide gives 37.
        // paintEvent starts the text at 15, which is the same 11 + 4, so the two must change
        // together.
        return {11 + 4 + QFontMetrics(monoFont(11.5)).horizontalAdvance(text()) + 2, 18};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor ink = tint(Theme::textSecondary, bright_ ? 1.0 : 0.7);
        // The device pixel ratio is passed so that the symbol is drawn sharply on dense screens.
        // At the usual height of 18 the integer division puts it 3 pixels from the top.
        p.drawPixmap(0, (height() - 11) / 2, symbolPixmap("bubble.left", 11, ink, devicePixelRatioF()));
        p.setPen(ink);
        p.setFont(monoFont(11.5));
        p.drawText(QRect(15, 0, width() - 15, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool bright_ = false;
};

}  // namespace

// A story without an address of its own links to its discussion page, so the row and its comments
// button then open the same page.
StoryRow::StoryRow(const HNStory& story, const RadarCards::NewsSites& sites, Date now, QWidget* parent)
    : QAbstractButton(parent), link_(qs(story.url.value_or(story.discussionURL(sites.stories)))),
      fade_(new HoverFade(this)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(plainTip(qs(story.title)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto* points = textLabel(QString::number(story.points), monoFont(12.5, QFont::DemiBold), tint(Theme::amber), this);
    // A fixed width with right alignment lines the points up in one column across the rows,
    // whatever the number of digits.
    points->setFixedWidth(36);
    points->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    points_ = points;
    row->addWidget(points);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(elidedText(qs(story.title), radar::font(13.5), tint(Theme::textPrimary), this));
    auto* meta = new QHBoxLayout;
    meta->setSpacing(5);
    // A story without a domain gets no label at all, so the age moves to the start of the line.
    if (const auto domain = story.domain()) {
        meta->addWidget(textLabel(qs(*domain), radar::font(11), tint(Theme::textSecondary, 0.85), this));
    }
    meta->addWidget(textLabel(ago(story.createdAt, now), radar::font(11), tint(Theme::textSecondary, 0.6), this));
    meta->addStretch(1);
    text->addLayout(meta);
    row->addLayout(text, 1);
    row->addSpacing(12);
    auto* comments = new CommentsButton(story.comments, this);
    // The text is worked out now and copied into the handler, because the story is only a
    // reference that may be gone by the time of a click.
    const QString discussion = qs(story.discussionURL(sites.stories));
    connect(comments, &QAbstractButton::clicked, this, [discussion] { (void)openLink(discussion); });
    comments_ = comments;
    row->addWidget(comments);
    for (QWidget* child : findChildren<QWidget*>()) {
        // The comments button keeps its mouse events, so a click on it opens the discussion and
        // does not reach the row, which would open the story.
        if (child != comments) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(this, &QAbstractButton::clicked, this, [this] { (void)openLink(link_); });
}

QString StoryRow::pointsText() const { return static_cast<QLabel*>(points_)->text(); }

void StoryRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The fill follows the fade: 0.03 opacity halfway, 0.06 at the end, and nothing is painted at
    // zero.
    if (fade_->amount() > 0) fillRounded(p, QRectF(rect()), 9, white(0.06 * fade_->amount()));
}

// Qt sends the row no leave event when the pointer moves onto a child, so the highlight stays on
// over the comments button.
void StoryRow::enterEvent(QEnterEvent* event) {
    fade_->setHovering(true);
    static_cast<CommentsButton*>(comments_)->setBright(true);
    QAbstractButton::enterEvent(event);
}

void StoryRow::leaveEvent(QEvent* event) {
    fade_->setHovering(false);
    static_cast<CommentsButton*>(comments_)->setBright(false);
    QAbstractButton::leaveEvent(event);
}

// --- NewsContent --------------------------------------------------------------

NewsContent::NewsContent(NewsService::Service& news, RadarImages* images, std::function<Date()> now, QWidget* parent)
    : QWidget(parent), news_(news), images_(images), now_(std::move(now)), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    // The service is held by reference and must outlive this widget; the connection itself ends
    // when either object is destroyed.
    connect(&news_, &NewsService::Service::changed, this, &NewsContent::sync);
    // Fills the page at once from what the service already holds, such as cached news, without
    // waiting for the next signal.
    sync();
}

// Runs on each change of the service. The service sets refreshedAt together with new lists, so
// comparing that time stands in for comparing the lists. When a refresh starts over shown
// sections, the form and the time stay the same and the page is only dimmed.
void NewsContent::sync() {
    const auto form = DiscoverScreen::newsForm(news_.isEmpty(), news_.loading(), news_.error().has_value());
    // The lists are built again only when they changed, not for a loading mark.
    const bool same = built_ && form == form_ &&
                      (form != DiscoverScreen::NewsForm::sections || builtFor_ == news_.refreshedAt());
    // Stored before rebuild, which reads form_ to choose what to build.
    form_ = form;
    if (!same) rebuild();
    if (dimmer_ != nullptr) dimmer_->setDimmed(news_.loading());
}

// Throws the old body away and builds a new one for form_. Only the sections form gets a dimmer,
// so the other forms leave dimmer_ null.
void NewsContent::rebuild() {
    built_ = true;
    builtFor_ = news_.refreshedAt();
    if (body_ != nullptr) {
        column_->removeWidget(body_);
        // Deletion has to wait for the event loop: the retry signal of an error block leads
        // through refresh and changed back to here, while that block, a child of this body, is
        // still sending.
        body_->deleteLater();
    }
    // The old dimmer was made for the body now on its way out, so the pointer must not be used
    // again.
    dimmer_ = nullptr;
    body_ = new QWidget(this);
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(0, 0, 0, 0);
    // Read once for the whole page, so all ages are counted from the same moment.
    const Date now = now_ ? now_() : orvane::now();
    const RadarCards::NewsSites sites = newsSites(news_);
    switch (form_) {
        case DiscoverScreen::NewsForm::sections: {
            body->setSpacing(26);
            // An empty list leaves out its header as well, so a round with stories but no videos
            // shows one section.
            if (!news_.videos().empty()) {
                auto* section = new QVBoxLayout;
                section->setSpacing(10);
                section->addWidget(new SectionHeader(t("discover.news.videos"), "play.rectangle", body_));
                auto* grid = new AdaptiveGridBox(newsGrid);
                for (const AIVideo& video : news_.videos()) grid->addWidget(new VideoCard(video, sites, images_, now, body_));
                section->addLayout(grid);
                body->addLayout(section);
            }
            if (!news_.stories().empty()) {
                auto* section = new QVBoxLayout;
                section->setSpacing(8);
                section->addWidget(new SectionHeader(t("discover.news.buzz"), "flame", body_));
                auto* rows = new QVBoxLayout;
                rows->setSpacing(1);
                for (const HNStory& story : news_.stories()) rows->addWidget(new StoryRow(story, sites, now, body_));
                section->addLayout(rows);
                body->addLayout(section);
            }
            dimmer_ = new Dimmer(body_);
            break;
        }
        case DiscoverScreen::NewsForm::skeleton: {
            auto* grid = new AdaptiveGridBox(newsGrid);
            for (int i = 0; i < 8; ++i) grid->addWidget(new SkeletonCard(SkeletonCard::Shape::video, body_));
            body->addLayout(grid);
            break;
        }
        case DiscoverScreen::NewsForm::error: {
            auto* error = new ErrorBlock(qs(news_.error().value_or(std::string())), body_);
            connect(error, &ErrorBlock::retry, this, [this] { news_.refresh(); });
            body->addWidget(error);
            break;
        }
        case DiscoverScreen::NewsForm::empty: body->addWidget(noteLabel(t("discover.news.empty"), body_)); break;
    }
    column_->addWidget(body_);
}

// Looks inside the current body only, so skeletons of an earlier body still waiting for deletion
// are not counted.
int NewsContent::placeholderCount() const {
    return body_ != nullptr ? static_cast<int>(body_->findChildren<SkeletonCard*>().size()) : 0;
}

QStringList NewsContent::headerTexts() const {
    QStringList out;
    if (body_ == nullptr) return out;
    for (const SectionHeader* h : body_->findChildren<SectionHeader*>()) out << h->text();
    return out;
}

// Forms without a dimmer count as fully opaque.
double NewsContent::sectionsOpacity() const { return dimmer_ != nullptr ? dimmer_->opacity() : 1.0; }

// --- TeaserTile ---------------------------------------------------------------

TeaserTile::TeaserTile(const RadarCards::TeaserTile& tile, RadarImages* images, QWidget* parent)
    : QAbstractButton(parent), tile_(tile), fade_(new HoverFade(this)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(plainTip(qs(tile_.title)));
    setFixedHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(9);
    // A picture comes first and the points badge is the fallback; a tile with neither starts with
    // its text.
    if (tile_.thumbnailURL) {
        auto* thumb = new RemoteImage(images, qs(*tile_.thumbnailURL), 6, this);
        thumb->setFixedSize(70, 40);
        row->addWidget(thumb);
    } else if (tile_.points) {
        auto* badge = new QWidget(this);
        badge->setFixedSize(40, 40);
        badge->setObjectName(QStringLiteral("pointsBadge"));
        badge->setAttribute(Qt::WA_StyledBackground);
        // The id selector keeps the background off the labels inside the badge. HexArgb carries
        // the opacity into the style text; the plain colour name would drop it and give a solid
        // block.
        badge->setStyleSheet(
            QStringLiteral("#pointsBadge { background: %1; border-radius: 6px; }").arg(tint(Theme::amber, 0.1).name(QColor::HexArgb)));
        auto* stack = new QVBoxLayout(badge);
        stack->setContentsMargins(0, 4, 0, 4);
        stack->setSpacing(1);
        auto* arrow = symbolLabel("arrowtriangle.up.fill", 9, tint(Theme::amber), badge);
        stack->addWidget(arrow, 0, Qt::AlignHCenter);
        auto* points = textLabel(QString::number(*tile_.points), monoFont(12, QFont::DemiBold), tint(Theme::amber), badge);
        points->setAlignment(Qt::AlignCenter);
        stack->addWidget(points, 0, Qt::AlignHCenter);
        row->addWidget(badge);
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(new TwoLineText(qs(tile_.title), radar::font(12.5, QFont::Medium), tint(Theme::textPrimary), this));
    text->addWidget(elidedText(qs(tile_.detail), radar::font(10.5), tint(Theme::textSecondary), this));
    row->addLayout(text, 1);
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Reads the tile's own copy of the data, so the link stays valid after the list it was made
    // from has gone.
    connect(this, &QAbstractButton::clicked, this, [this] { (void)openLink(qs(tile_.url)); });
}

void TeaserTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double a = fade_->amount();
    // The fill grows smoothly from 0.04 to 0.07 opacity, while the border does not blend: it
    // changes to the accent colour once the fade is past one half.
    fillRounded(p, QRectF(rect()), 9, white(0.04 + 0.03 * a), a > 0.5 ? tint(Theme::accent, 0.35) : tint(Theme::hairline));
}

void TeaserTile::enterEvent(QEnterEvent* event) {
    fade_->setHovering(true);
    QAbstractButton::enterEvent(event);
}

void TeaserTile::leaveEvent(QEvent* event) {
    fade_->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

// --- NewsTeaser ---------------------------------------------------------------

namespace {

class SeeAll : public QAbstractButton {
public:
    explicit SeeAll(QWidget* parent) : QAbstractButton(parent) {
        setText(t("discover.news.seeAll"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override {
        // Text, a gap of 3 and a chevron of 9: a text of 50 pixels gives 62. paintEvent measures
        // with the same font and draws the chevron at the text width plus 3.
        return {QFontMetrics(radar::font(12, QFont::Medium)).horizontalAdvance(text()) + 3 + 9, 18};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor ink = tint(Theme::textSecondary);
        p.setPen(ink);
        p.setFont(radar::font(12, QFont::Medium));
        const int w = QFontMetrics(p.font()).horizontalAdvance(text());
        p.drawText(QRect(0, 0, w, height()), Qt::AlignVCenter, text());
        p.drawPixmap(w + 3, (height() - 9) / 2, symbolPixmap("chevron.right", 9, ink, devicePixelRatioF()));
    }
};

}  // namespace

NewsTeaser::NewsTeaser(NewsService::Service& news, RadarImages* images, std::function<void()> switchToNews,
                       QWidget* parent)
    : QWidget(parent), news_(news), images_(images) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionHeader(t("discover.news.teaser"), "sparkles", this), 1);
    seeAll_ = new SeeAll(this);
    connect(seeAll_, &QAbstractButton::clicked, this, [switchToNews = std::move(switchToNews)] {
        // The callback may be empty, in which case a click does nothing; calling an empty
        // std::function would throw.
        if (switchToNews) switchToNews();
    });
    header->addWidget(seeAll_);
    column->addLayout(header);
    grid_ = new QWidget(this);
    // Giving the grid its parent widget installs it as that widget's layout, which is why no
    // pointer is kept and the other methods fetch it through grid_->layout().
    new AdaptiveGridBox(teaserGrid, grid_);
    column->addWidget(grid_);
    connect(&news_, &NewsService::Service::changed, this, &NewsTeaser::sync);
    sync();
}

// Walks the layout rather than the child widgets, so tiles already taken out by sync but not yet
// deleted are left out.
std::vector<TeaserTile*> NewsTeaser::tiles() const {
    std::vector<TeaserTile*> out;
    QLayout* grid = grid_->layout();
    for (int i = 0; i < grid->count(); ++i) {
        if (auto* tile = qobject_cast<TeaserTile*>(grid->itemAt(i)->widget())) out.push_back(tile);
    }
    return out;
}

// Suppression is remembered, so a later change of the news cannot bring the teaser back by itself;
// lifting it shows the teaser only if there is news.
void NewsTeaser::setSuppressed(bool suppressed) {
    suppressed_ = suppressed;
    setVisible(!suppressed_ && !news_.isEmpty());
}

void NewsTeaser::sync() {
    setVisible(!suppressed_ && !news_.isEmpty());
    const RadarCards::NewsSites sites = newsSites(news_);
    std::vector<RadarCards::TeaserTile> wanted;
    // At most two videos and then at most two stories: five videos and one story make three tiles.
    // A short list is not filled up from the other one.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, news_.videos().size()); ++i) {
        wanted.push_back(RadarCards::videoTile(news_.videos()[i], sites));
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(2, news_.stories().size()); ++i) {
        wanted.push_back(RadarCards::storyTile(news_.stories()[i], sites));
    }
    std::vector<std::string> ids;
    // The address is part of the key, so a tile is also replaced when the same item leads
    // somewhere else.
    for (const auto& tile : wanted) ids.push_back(tile.id + "|" + tile.url);
    // The signal sent at the start of a refresh leaves the keys as they were, so the tiles stay
    // and keep their hover state. With no news on the first run both lists are empty and nothing
    // is built.
    if (ids == shown_) return;
    shown_ = ids;
    QLayout* grid = grid_->layout();
    // takeAt hands the layout item over to the caller, and deleting the item does not delete its
    // widget, so both have to be released here.
    while (QLayoutItem* item = grid->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const auto& tile : wanted) grid->addWidget(new TeaserTile(tile, images_, grid_));
}

}  // namespace orvane::radar
