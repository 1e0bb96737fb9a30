/*
 * Shows a RemoteServer's state and passes the user's clicks on to it. The constructor builds every
 * widget once; after that sync() reads the server again and decides texts, colours and visibility.
 * It runs after a click on the switch, at the server's stateChanged, on a change of language and
 * once at the end of construction. The copy button's label goes its own way: setCopied writes it,
 * and copiedReset_ or a changed link turns it back.
 */
#include "app/settings/pairing_section.hpp"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/platform/settings_store.hpp"
#include "app/remote/remote_server.hpp"
#include "app/settings/qr_code_view.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/elided_label.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/settings/stored_settings.hpp"

namespace orvane {
namespace {

// Returns the button without a label. regenerate_ gets its text from a binding in texts_, while
// copy_ gets it from setCopied, because its words change with use.
QPushButton* linkButton(const Color& ink, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(pointFont(12, QFont::DemiBold));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0; }")
                              .arg(rgba(ink, 1)));
    return button;
}

// Works on a copy of the palette and sets it back, changing only WindowText, the role a QLabel
// draws its text with.
void setInk(QLabel* label, const Color& ink) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, qColor(ink));
    label->setPalette(palette);
}

}  // namespace

// The server is kept by reference and has to outlive the section. settings may be null; the
// section then does not hear of a change of language.
PairingSection::PairingSection(RemoteServer& server, SettingsStore* settings, QWidget* parent)
    : QWidget(parent), server_(server) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);
    outer->addWidget(sectionTitle(texts_, "remote.title", this));
    auto* card = new SectionCard(13, this);
    outer->addWidget(card);
    QVBoxLayout* content = card->content();
    content->setSpacing(10);

    // The switch and the status under its title.
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(texts_.label("remote.toggle", 13, QFont::Medium, qColor(Theme::textPrimary), card));
    status_ = new QLabel(card);
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(pointFont(11.5));
    words->addWidget(status_);
    header->addLayout(words, 1);
    header->addSpacing(16);
    toggle_ = new SettingsSwitch(SettingsSwitch::Size::small, card);
    header->addWidget(toggle_, 0, Qt::AlignVCenter);
    content->addLayout(header);
    // The switch follows the server, not the click: it shows on once the
    // listener is ready.
    connect(toggle_, &SettingsSwitch::toggled, this, [this](bool on) {
        // start() need not have the server running when it returns. If isRunning() is still false,
        // the sync below puts the switch back to off, and the later stateChanged turns it on. The
        // same call corrects the switch when a start fails without a signal.
        if (on) {
            server_.start();
        } else {
            server_.stop();
        }
        sync();
    });

    // The pairing block, while the server runs with a link.
    pairing_ = new QWidget(card);
    auto* pairing = new QVBoxLayout(pairing_);
    pairing->setContentsMargins(0, 0, 0, 0);
    pairing->setSpacing(10);
    auto* divider = new QFrame(pairing_);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(rgba(Theme::hairline)));
    pairing->addWidget(divider);
    QLabel* hint = texts_.label("remote.pair.hint", 11.5, QFont::Normal, qColor(Theme::textSecondary), pairing_);
    hint->setWordWrap(true);
    pairing->addWidget(hint);
    qr_ = new QrCodeView(pairing_);
    pairing->addWidget(qr_, 0, Qt::AlignHCenter);
    auto* linkRow = new QHBoxLayout;
    linkRow->setSpacing(8);
    // Cut in the middle, so both the start and the end of a long link stay readable.
    link_ = new ElidedLabel(QString(), Qt::ElideMiddle, pairing_);
    link_->setFont(pointFont(11, QFont::Normal, FontFace::monospaced));
    link_->setColor(qColor(Theme::textPrimary));
    linkRow->addWidget(link_, 1);
    copy_ = linkButton(Theme::accent, pairing_);
    connect(copy_, &QPushButton::clicked, this, &PairingSection::copyPairingLink);
    linkRow->addWidget(copy_);
    pairing->addLayout(linkRow);
    auto* regenerateRow = new QHBoxLayout;
    regenerateRow->setSpacing(10);
    // The click handler below only asks for a new token. The new link reaches the screen when the
    // server emits stateChanged and sync() runs.
    regenerate_ = linkButton(Theme::red, pairing_);
    texts_.bind(regenerate_, "remote.regenerate");
    // At once, without asking: a phone pairs again in one scan.
    connect(regenerate_, &QPushButton::clicked, this, [this] { server_.regenerateToken(); });
    regenerateRow->addWidget(regenerate_);
    regenerateRow->addWidget(
        texts_.label("remote.regenerate.hint", 11.5, QFont::Normal, qColor(Theme::textSecondary), pairing_), 1);
    pairing->addLayout(regenerateRow);
    content->addWidget(pairing_);

    // The server's own words, as it stored them.
    error_ = new QLabel(card);
    // Plain text, so characters such as < in a server message are shown as they are and not read
    // as markup.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setFont(pointFont(11.5));
    setInk(error_, Theme::red);
    content->addWidget(error_);
    privacy_ = texts_.label("remote.privacy", 11.5, QFont::Normal, qColor(Theme::textSecondary), card);
    privacy_->setWordWrap(true);
    content->addWidget(privacy_);

    // Must exist before the first sync() below: with a link already present, that call goes
    // through setCopied(false), which stops this timer.
    copiedReset_ = new QTimer(this);
    copiedReset_->setSingleShot(true);
    copiedReset_->setInterval(kCopiedMs);
    connect(copiedReset_, &QTimer::timeout, this, [this] { setCopied(false); });

    connect(&server_, &RemoteServer::stateChanged, this, &PairingSection::sync);
    if (settings != nullptr) {
        connect(settings, &SettingsStore::changed, this, [this](const QString& key) {
            // The store reports every key it changes; only the language matters here. The status
            // line is not bound to texts_, so sync() writes it again after the bound labels.
            if (key.toStdString() != StoredSettings::appLanguage) return;
            texts_.retranslate();
            sync();
        });
    }
    // The server may already be running, so the section takes on its state now and does not wait
    // for a signal.
    sync();
}

PairingSection::~PairingSection() = default;

void PairingSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The address may have changed while the section was out of sight.
    server_.networkChanged();
}

void PairingSection::sync() {
    const bool running = server_.isRunning();
    {
        // Without the block, setChecked would emit toggled and the handler would start or stop the
        // server in answer to its own news. The braces end the block right after the change, so
        // the user's next click is heard.
        const QSignalBlocker block(toggle_);
        toggle_->setChecked(running);
    }
    if (running) {
        status_->setText(qs(formatText(L10n::t("remote.status.running"), {server_.port()})));
        setInk(status_, Theme::green);
    } else {
        status_->setText(localized("remote.status.off"));
        setInk(status_, Theme::textSecondary);
    }

    const std::optional<QString>& link = server_.pairingURL();
    // Two absent links compare equal, and an absent one differs from any present one. The first
    // link to arrive therefore also passes through here, which gives copy_ its first label.
    if (link != shownLink_) {
        // "Copied" spoke of the link that was.
        shownLink_ = link;
        setCopied(false);
    }
    // Both are needed: a server can run without a link, and a link alone is no use while it is
    // stopped. The dereferences below rely on this test.
    const bool pairing = running && link.has_value();
    if (pairing) {
        qr_->setText(*link);
        link_->setFullText(*link);
    }
    pairing_->setVisible(pairing);

    const std::optional<QString>& error = server_.lastError();
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
}

void PairingSection::copyPairingLink() {
    const std::optional<QString>& link = server_.pairingURL();
    if (!link) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The whole link, not the text cut to the row.
    clipboard->setText(*link);
    setCopied(true);
    // Starting a running timer restarts it, so a second copy after 1000 ms keeps "Copied" up for a
    // full 1600 ms from that second press.
    copiedReset_->start();
}

// Going back early, because the link changed, also stops the timer, so no old timeout is left
// pending.
void PairingSection::setCopied(bool copied) {
    copied_ = copied;
    if (!copied) copiedReset_->stop();
    copy_->setText(localized(copied ? "remote.copied" : "remote.copyLink"));
}

}  // namespace orvane
