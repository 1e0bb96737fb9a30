/*
 * Builds a popup whose edits go to the store and whose display comes back from it. A click on a
 * swatch or a move in the picker writes to the store, and when projectsChanged arrives,
 * followStore refreshes the chip, the swatches and the path from the live project. The picker's
 * value lives in hsb_, which is sent out as hex and reloaded when the palette index changes. The
 * constructor has to build the sections before it connects and syncs, because those steps use the
 * widgets.
 */
#include "app/ui/project_edit_popover.hpp"

#include <QConicalGradient>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/session_style.hpp"
#include "app/ui/spectrum_color_picker.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/color_picking.hpp"

namespace orvane {

namespace {

constexpr int kInset = 14;
// The width left between the insets, 234 - 28 = 206. The path is elided to it, and a row of six
// swatches (6 * 26 + 5 * 7 = 191) fits inside.
constexpr int kColumn = ProjectEditPopover::popoverWidth - 2 * kInset;


QColor fromHSB(const HSB& hsb) {
    // Goes through the hex form, the same conversion applyCustomColor uses for the store. White
    // stands in if the hex can't be read back.
    auto rgb = rgbFromHex(hexFromHSB(hsb));
    return rgb ? qColor(*rgb) : QColor(Qt::white);
}

// `homeFolder` as "~".
QString abbreviated(const std::string& path, const std::string& homeFolder) {
    const QString p = QString::fromStdString(path);
    const QString home = QString::fromStdString(homeFolder);
    // An empty home would match every absolute path and turn "/a" into "~/a"; a home of "/" would
    // turn the root itself into "~". Both leave the path as it is.
    if (home.isEmpty() || home == QStringLiteral("/")) return p;
    if (p == home) return QStringLiteral("~");
    // The added slash makes the match end at a folder boundary: with the home "/home/ab",
    // "/home/abc" stays whole while "/home/ab/x" becomes "~/x".
    if (p.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + p.mid(home.size());
    return p;
}

}  // namespace

// --- Swatches --------------------------------------------------------------------

ColorSwatch::ColorSwatch(Role role, QWidget* parent) : QAbstractButton(parent), role_(role) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    if (role_ == Role::custom) setToolTip(localized("project.customColor"));
}

void ColorSwatch::setColor(std::optional<QColor> color) {
    // followStore calls the setters of every swatch on each store change, so equal values return
    // early and cost no repaint.
    if (color == color_) return;
    color_ = color;
    update();
}

void ColorSwatch::setMarked(bool marked) {
    if (marked == marked_) return;
    marked_ = marked;
    update();
}

// The enlarged disc measures 20 * 1.12 = 22.4, which still fits inside the ring, whose inner edge
// is 23 across. The custom swatch grows under the pointer even while it is marked.
double ColorSwatch::discScale() const {
    if (!hovering_) return 1;
    if (role_ == Role::palette && marked_) return 1;
    return 1.12;
}

void ColorSwatch::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ColorSwatch::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(13, 13);
    const double d = 20 * discScale();
    const QRectF disc(centre.x() - d / 2, centre.y() - d / 2, d, d);
    // The inset is half the pen's 1.5, so the stroke's outer edge touches the widget's edge
    // without being cut.
    const QRectF ring = QRectF(0, 0, 26, 26).adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal dpr = devicePixelRatioF();
    p.setPen(Qt::NoPen);
    if (showsWheel()) {
        // Qt's conical gradient turns counter-clockwise from 3 o'clock; the
        // wheel runs clockwise, so the stops go in reverse.
        QConicalGradient wheel(centre, 0);
        // For k = 1 the stop sits at 5/6, which is 300 degrees counter-clockwise or 60 clockwise,
        // and takes hue 1/6. The seven stops put a hue at both ends of the gradient, so that the
        // circle closes.
        for (int k = 0; k <= 6; ++k) wheel.setColorAt(1 - k / 6.0, fromHSB({k / 6.0, 0.85, 0.95}));
        p.setBrush(wheel);
        p.drawEllipse(disc);
        p.drawPixmap(QPointF(13 - 4.5, 13 - 4.5), session_style::symbol("plus", 9, QColor(0, 0, 0, 153), dpr));
    } else {
        p.setBrush(color_.value_or(Qt::white));
        p.drawEllipse(disc);
        // A custom swatch that gets here has a colour, since showsWheel() took the other case, so
        // it is ringed whether or not the picker is open.
        const bool ringed = role_ == Role::custom || marked_;
        if (ringed) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
            p.drawEllipse(ring);
        }
        if (role_ == Role::palette && marked_) {
            p.drawPixmap(QPointF(13 - 4.5, 13 - 4.5), session_style::symbol("checkmark", 9, QColor(0, 0, 0, 166), dpr));
        }
    }
    // Tells that the picker is open. On the hue wheel this is the only ring; on a custom colour it
    // is laid over the ring already drawn and makes it stronger.
    if (role_ == Role::custom && marked_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 128), 1.5));
        p.drawEllipse(ring);
    }
}

// --- Popover ---------------------------------------------------------------------

QWidget* openProjectEditPopover(AppStore& store, const Project& project, QWidget* anchor) {
    // The anchor, if there is one, is the parent, so the popover can't outlive it. Since it also
    // deletes itself on closing, callers must not keep the returned pointer as a plain one.
    auto* popover = new ProjectEditPopover(store, project, anchor);
    // Six points to the right of the anchor, level with its top; without an anchor, at the
    // pointer.
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(anchor->width() + 6, 0)) : QCursor::pos();
    popover->popup(at);
    return popover;
}

// project_ is declared before lastColorIndex_, so it is already filled when the index is read from
// it. Starting from the project's own index means that the first followStore sees no change, which
// is why the constructor calls syncHSB itself. The store is held by reference and must outlive the
// popover.
ProjectEditPopover::ProjectEditPopover(AppStore& store, Project project, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      store_(store),
      project_(std::move(project)),
      home_(store.homeFolder()),
      lastColorIndex_(project_.colorIndex) {
    setObjectName(QStringLiteral("ProjectEditPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(popoverWidth);
    // The selector uses the object name set above, so the background and border stay on this frame
    // and don't spread to the child widgets. The two names must match.
    setStyleSheet(QStringLiteral("#ProjectEditPopover{background:%1;border:1px solid %2;border-radius:10px;}"
                                 "#ProjectEditPopover QLabel{background:transparent;}")
                      .arg(qColor(Color{0.06, 0.062, 0.072, 1}).name(),
                           session_style::withAlpha(Theme::hairline, 1).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(12);

    column->addWidget(buildNameRow());
    column->addLayout(buildColours());
    column->addWidget(buildPath());

    // Connected after the sections exist, because followStore touches the chip, the swatches and
    // the path label without checking them.
    connect(&store_, &AppStore::projectsChanged, this, &ProjectEditPopover::followStore);
    syncHSB();
    followStore();
    fitHeight();
}

QWidget* ProjectEditPopover::buildNameRow() {
    auto* nameRow = new session_style::FieldCard(8, 15, 0.45, this);
    nameRow_ = nameRow;
    auto* nameLine = new QHBoxLayout(nameRow);
    nameLine->setContentsMargins(10, 8, 10, 8);
    nameLine->setSpacing(8);
    chip_ = new session_style::ColorSquare(14, false, nameRow);
    nameLine->addWidget(chip_);
    name_ = new QLineEdit(nameRow);
    name_->setObjectName(QStringLiteral("projectName"));
    name_->setFrame(false);
    name_->setPlaceholderText(localized("project.namePlaceholder"));
    name_->setFont(pixelFont(14, QFont::Medium));
    name_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:%1;}").arg(qColor(Theme::textPrimary).name()));
    name_->setText(QString::fromStdString(project_.name));
    // Lets eventFilter see the field's focus changes, which the card around it needs for its
    // outline.
    name_->installEventFilter(this);
    nameLine->addWidget(name_, 1);
    // close() hides the popover, so hideEvent commits the same text once more after this.
    connect(name_, &QLineEdit::returnPressed, this, [this] {
        commitName();
        close();
    });
    return nameRow;
}

QLayout* ProjectEditPopover::buildColours() {
    auto* colours = new QVBoxLayout;
    colours->setSpacing(8);
    auto* label = new QLabel(localized("project.colorLabel"), this);
    label->setTextFormat(Qt::PlainText);
    QFont labelFont = pixelFont(9.5, QFont::DemiBold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    label->setFont(labelFont);
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, session_style::withAlpha(Theme::textSecondary, 0.8));
    label->setPalette(labelPalette);
    colours->addWidget(label);

    colours->addLayout(buildSwatches());
    colours->addWidget(buildPicker());
    return colours;
}

QLayout* ProjectEditPopover::buildSwatches() {
    // Six columns 24 apart plus 9 between them: swatches 26 wide, 7 apart.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(7);
    grid->setVerticalSpacing(9);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Ten entries in rows of six: 0 to 5 fill the first row, 6 to 9 the first four columns of the
    // second. The custom swatch follows at row 1, column 4, so a change in the number of entries
    // has to move it too.
    for (int i = 0; i < 10; ++i) {
        auto* swatch = new ColorSwatch(ColorSwatch::Role::palette, this);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
        swatch->setColor(qColor(projectPalette[static_cast<std::size_t>(i)]));
        // A click writes only to the store. The ring and check move when followStore runs, so they
        // show the project's state and not the click. The index is captured by value because the
        // loop variable is gone by then.
        connect(swatch, &QAbstractButton::clicked, this, [this, i] { store_.setProjectColorIndex(project_.id, i); });
        swatches_[static_cast<std::size_t>(i)] = swatch;
        grid->addWidget(swatch, i / 6, i % 6);
    }
    custom_ = new ColorSwatch(ColorSwatch::Role::custom, this);
    custom_->setObjectName(QStringLiteral("customSwatch"));
    connect(custom_, &QAbstractButton::clicked, this, &ProjectEditPopover::toggleSpectrum);
    grid->addWidget(custom_, 1, 4);
    return grid;
}

// The spectrum, hidden and faded out until the custom swatch opens it.
QWidget* ProjectEditPopover::buildPicker() {
    // The wrapper carries the opacity effect and is hidden as a whole. Hiding matters beyond the
    // fade: a layout skips a hidden widget, so the closed picker takes no height.
    pickerSpace_ = new QWidget(this);
    auto* pickerColumn = new QVBoxLayout(pickerSpace_);
    pickerColumn->setContentsMargins(0, 0, 0, 0);
    picker_ = new SpectrumColorPicker(hsb_, pickerSpace_);
    pickerColumn->addWidget(picker_);
    pickerFade_ = new QGraphicsOpacityEffect(pickerSpace_);
    pickerFade_->setOpacity(0);
    pickerSpace_->setGraphicsEffect(pickerFade_);
    fade_ = new QPropertyAnimation(pickerFade_, "opacity", this);
    fade_->setDuration(200);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    // Runs at the end of a fade in either direction, so the flag decides. After a fade out the
    // picker is hidden first and the height fitted next; the other way round its space would still
    // be counted.
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        if (!spectrumOpen_) {
            pickerSpace_->hide();
            fitHeight();
        }
    });
    pickerSpace_->hide();
    // The handlers take no value from the signals: applyCustomColor reads hsb_. The two differ
    // only in the save flag passed to the store, false for changed and true for committed.
    connect(picker_, &SpectrumColorPicker::changed, this, [this] { applyCustomColor(false); });
    connect(picker_, &SpectrumColorPicker::committed, this, [this] { applyCustomColor(true); });
    return pickerSpace_;
}

QLabel* ProjectEditPopover::buildPath() {
    path_ = new QLabel(this);
    path_->setObjectName(QStringLiteral("projectPath"));
    path_->setTextFormat(Qt::PlainText);
    path_->setFont(pixelFont(10.5, QFont::Normal, FontFace::monospaced));
    QPalette pathPalette = path_->palette();
    pathPalette.setColor(QPalette::WindowText, session_style::withAlpha(Theme::textSecondary, 0.75));
    path_->setPalette(pathPalette);
    return path_;
}

// Returns a copy, so the result stays valid even if the store's project changes or goes away
// afterwards.
Project ProjectEditPopover::currentProject() const {
    if (const Project* live = store_.projectWithID(project_.id)) return *live;
    return project_;
}

QColor ProjectEditPopover::chipColor() const { return chip_->color; }

// The text as shown, with "~" for the home folder and possibly elided in the middle, so it is no
// use as a file path.
QString ProjectEditPopover::pathText() const { return path_->text(); }

void ProjectEditPopover::popup(const QPoint& globalPos) {
    // The clamp below uses height(), so the height has to be settled first.
    fitHeight();
    QPoint at = globalPos;
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // With a screen from 0 to 1919 the left edge goes no further than 1919 - 234 = 1685. The
        // inner max keeps the upper limit from falling below the lower one on a screen smaller
        // than the popover, which std::clamp doesn't allow. A point on no screen is used
        // unchanged.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popoverWidth)));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
}

// The height is fixed, so it doesn't follow the content by itself: call this after showing or
// hiding a section. Activating the layout first brings pending changes into the size hint.
void ProjectEditPopover::fitHeight() {
    layout()->activate();
    setFixedHeight(layout()->totalSizeHint().height());
}

void ProjectEditPopover::followStore() {
    const Project p = currentProject();
    chip_->color = qColor(color(p));
    chip_->update();
    for (int i = 0; i < 10; ++i) swatches_[static_cast<std::size_t>(i)]->setMarked(paletteSwatchSelected(p, i));
    const auto custom = customSwatchColor(p);
    // Without a custom colour the swatch gets none and turns back into the hue wheel.
    custom_->setColor(custom ? std::optional(qColor(*custom)) : std::nullopt);
    // The mark comes from the popover's own state, as the store knows nothing of the open picker.
    custom_->setMarked(spectrumOpen_);
    const QFontMetrics fm(path_->font());
    const QString path = abbreviated(p.path, home_);
    path_->setText(fm.elidedText(path, Qt::ElideMiddle, kColumn));
    // A new palette index moves the picker along; a custom colour, which
    // the picker itself writes, never does.
    if (p.colorIndex != lastColorIndex_) {
        // The index is recorded even when a custom colour keeps the picker where it is, so the
        // same change isn't acted on again at the next signal.
        lastColorIndex_ = p.colorIndex;
        if (!p.customColorHex) syncHSB();
    }
}

// If no value can be derived, hsb_ keeps what it had, at first the default from its declaration.
// The picker has to be refreshed after the write to show the new value.
void ProjectEditPopover::syncHSB() {
    if (auto hsb = syncedHSB(currentProject())) {
        hsb_ = *hsb;
        picker_->refresh();
    }
}

void ProjectEditPopover::applyCustomColor(bool save) {
    store_.setProjectCustomColor(project_.id, hexFromHSB(hsb_), save);
}

void ProjectEditPopover::commitName() { store_.renameProject(project_.id, name_->text().toStdString()); }

// Works in the middle of a fade as well: the running one is stopped and the new one starts from
// the opacity reached, so a reversal at 0.4 runs from 0.4 to 0 without a jump.
void ProjectEditPopover::toggleSpectrum() {
    spectrumOpen_ = !spectrumOpen_;
    custom_->setMarked(spectrumOpen_);
    fade_->stop();
    if (spectrumOpen_) {
        // Opening makes the room at once and fades the picker into it. Closing leaves the room
        // until the fade has ended, when the finished handler takes it away.
        pickerSpace_->show();
        fitHeight();
        fade_->setStartValue(pickerFade_->opacity());
        fade_->setEndValue(1.0);
    } else {
        fade_->setStartValue(pickerFade_->opacity());
        fade_->setEndValue(0.0);
    }
    fade_->start();
}

void ProjectEditPopover::hideEvent(QHideEvent* event) {
    // However it closes, the name typed so far counts.
    commitName();
    QFrame::hideEvent(event);
}

bool ProjectEditPopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The cast holds because buildNameRow stores a FieldCard in nameRow_. Setting the flag
        // doesn't repaint the card, hence the update.
        static_cast<session_style::FieldCard*>(nameRow_)->focused = event->type() == QEvent::FocusIn;
        nameRow_->update();
    }
    // The event is passed on, so the field still handles its own focus.
    return QFrame::eventFilter(watched, event);
}

}  // namespace orvane
