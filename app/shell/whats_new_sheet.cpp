/*
 * Builds a modal sheet of fixed size that fetches one HTML page and shows one of three stacked
 * panes: spinner, page or failure text. The constructor creates all the widgets, enters the
 * loading state and only then starts the request, whose callback picks the final pane through
 * setState. The footer with its button lies outside the stack, so the sheet can be closed in each
 * of these states. Closing goes through done, which reports the version as seen once.
 */
#include "app/shell/whats_new_sheet.hpp"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/net/http_fetch.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/small_spinner.hpp"
#include "app/ui/text.hpp"

namespace orvane {
namespace {

constexpr int kWidth = 780;
constexpr int kHeight = 640;
// A notes page is one HTML file of some kilobytes.
constexpr qint64 kPageCap = 2 << 20;

// Plain text keeps markup characters in a translation or a version literal. Labels come out
// centred; the footer's version overrides that after the call.
QLabel* label(const QString& text, qreal points, QFont::Weight weight, bool mono, const QString& colour,
              QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(pointFont(points, weight, mono ? FontFace::monospaced : FontFace::proportional));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

// QTextBrowser asks here for what a page refers to, such as images and style sheets, and an
// invalid QVariant means there is nothing. The page itself is not affected, since it arrives
// through setHtml and not through setSource.
QVariant ReleaseNotesBrowser::loadResource(int, const QUrl&) { return {}; }

WhatsNewSheet::WhatsNewSheet(const WhatsNewPage& page, QWidget* window, WhatsNewSheetOptions options)
    : QDialog(window), options_(std::move(options)), url_(page.url), network_(new QNetworkAccessManager(this)) {
    // Filled in before the link handler exists, because calling an empty std::function throws.
    if (!options_.openUrl) options_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    setObjectName(QStringLiteral("WhatsNewSheet"));
    setWindowTitle(QStringLiteral("Orvane"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    // The id selector limits the background to the sheet, so the child widgets do not inherit it.
    setStyleSheet(QStringLiteral("#WhatsNewSheet { background: rgb(11, 12, 14); }"));
    const QString version = QStringLiteral("v") + page.version;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* content = new QWidget(this);
    content_ = new QStackedLayout(content);
    content_->setStackingMode(QStackedLayout::StackOne);
    browser_ = new ReleaseNotesBrowser(content);
    browser_->setObjectName(QStringLiteral("ReleaseNotes"));
    // Clicks then only emit anchorClicked. Otherwise the browser would navigate by itself, get
    // nothing from loadResource and lose the page.
    browser_->setOpenLinks(false);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; color: rgb(240, 241, 245); "
                                           "padding: 24px 32px; }"));
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // Resolving against the page's address gives a relative link a scheme, so it can pass the
        // test below. A mailto: or file: link keeps its own scheme and is dropped.
        const QUrl target = url_.resolved(link);
        // In-page anchors stay; only web addresses leave for the browser.
        if (target.scheme() == QLatin1String("https") || target.scheme() == QLatin1String("http")) {
            options_.openUrl(target);
        }
    });
    auto* spinnerBox = new QWidget(content);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinner_ = new SmallSpinner(16, spinnerBox);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    failed_ = new QWidget(content);
    failed_->setObjectName(QStringLiteral("ReleaseNotesFailed"));
    auto* failedLayout = new QVBoxLayout(failed_);
    failedLayout->setSpacing(6);
    // This stretch and the one after the labels keep the three lines vertically centred.
    failedLayout->addStretch();
    failedLayout->addWidget(label(version, 12, QFont::Normal, true, QStringLiteral("rgb(148, 153, 166)"), failed_));
    failedLayout->addWidget(
        label(localized("whatsnew.updated"), 15, QFont::DemiBold, false, QStringLiteral("rgb(240, 241, 245)"), failed_));
    failedLayout->addWidget(
        label(localized("whatsnew.loadFailed"), 12.5, QFont::Normal, false, QStringLiteral("rgb(148, 153, 166)"), failed_));
    failedLayout->addStretch();
    // The order of these three calls fixes the indices 0, 1 and 2 that setState uses; change both
    // together.
    content_->addWidget(spinnerBox);
    content_->addWidget(browser_);
    content_->addWidget(failed_);
    column->addWidget(content, 1);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("WhatsNewFooter"));
    footer->setAttribute(Qt::WA_StyledBackground, true);
    footer->setStyleSheet(QStringLiteral("#WhatsNewFooter { background: rgba(15, 16, 18, 235); "
                                         "border-top: 1px solid rgba(255, 255, 255, 18); }"));
    auto* bar = new QHBoxLayout(footer);
    bar->setContentsMargins(18, 12, 18, 12);
    auto* footerVersion = label(version, 11.5, QFont::Medium, true, QStringLiteral("rgba(148, 153, 166, 204)"), footer);
    footerVersion->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bar->addWidget(footerVersion);
    bar->addStretch();
    go_ = new QPushButton(localized("whatsnew.go"), footer);
    go_->setObjectName(QStringLiteral("WhatsNewGo"));
    go_->setCursor(Qt::PointingHandCursor);
    go_->setDefault(true);
    go_->setAutoDefault(true);
    go_->setFont(pointFont(13.5, QFont::DemiBold));
    go_->setStyleSheet(QStringLiteral("QPushButton { background: rgb(209, 254, 23); color: rgb(8, 10, 18); "
                                      "border: none; border-radius: 15px; padding: 7px 18px; }"
                                      "QPushButton:pressed { background: rgb(188, 230, 20); }"));
    connect(go_, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(go_);
    column->addWidget(footer);

    // Set before the request starts, so that a result, however early, is not overwritten by the
    // loading state.
    setState(LoadState::loading);
    // The network manager is a child of the sheet and goes with it. The size cap passed last is 2
    // << 20, which is 2,097,152 bytes.
    HttpFetch::get(
        *network_, url_, {}, this,
        [this](HttpFetch::Result result) {
            // Only a status of exactly 200 counts: a 404 often carries an HTML body too, and that
            // must not be shown as release notes.
            if (result.outcome != HttpFetch::Result::Outcome::answered || result.status != 200) {
                setState(LoadState::failed);
                return;
            }
            // The text goes in before the pane is switched, so the browser never appears empty.
            // The bytes are read as UTF-8 whatever charset the answer declares.
            browser_->setHtml(QString::fromUtf8(result.body));
            setState(LoadState::ready);
        },
        {options_.timeLimit, kPageCap});
    // Keyboard focus starts on the button and not in the page, so Space or Return closes the sheet
    // straight away.
    go_->setFocus();
}

// Keeps state() and the visible pane in step; a change made to only one of them would let them
// disagree. The indices follow the order of the addWidget calls in the constructor.
void WhatsNewSheet::setState(LoadState state) {
    state_ = state;
    switch (state) {
        case LoadState::loading: content_->setCurrentIndex(0); break;
        case LoadState::ready: content_->setCurrentIndex(1); break;
        case LoadState::failed: content_->setCurrentIndex(2); break;
    }
}

// QDialog's accept and reject both end here, so the button, Escape and the title bar's close are
// all covered. The base call comes first, so the sheet is already hidden when seen is emitted. The
// flag is set before the signal, so a slot that closes the sheet again cannot cause a second one.
void WhatsNewSheet::done(int result) {
    QDialog::done(result);
    if (seen_) return;
    seen_ = true;
    emit seen();
}

}  // namespace orvane
