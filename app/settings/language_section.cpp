// The language picker and the four session preferences.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

#include "app/platform/settings_store.hpp"
#include "app/settings/settings_view.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/settings/settings_pickers.hpp"
#include "core/settings/stored_settings.hpp"

namespace orvane {
namespace {

// Rebuilds the list and selects by tag: the text is what the user reads, the tag is what the
// settings store, so a change of wording or language leaves the selection intact.
void fill(QComboBox& picker, const std::vector<SettingsPickers::Item>& items, const std::string& stored) {
    // Clearing and adding move the current index, which would otherwise be signalled as a change
    // at each step.
    const QSignalBlocker block(&picker);
    picker.clear();
    for (const auto& item : items) {
        // A separator takes up an index of its own. With A, then B marked separatorBefore, A is at
        // 0, the line at 1 and B at 2, so positions in `items` do not fit the picker and the tag
        // has to be searched for.
        if (item.separatorBefore) picker.insertSeparator(picker.count());
        picker.addItem(qs(item.text), qs(item.tag));
    }
    // A stored value that is no item selects none.
    picker.setCurrentIndex(picker.findData(qs(stored)));
}

// Lists the installed fonts anew each time it opens: a font installed while
// the program runs shows up.
class FontPicker : public QComboBox {
public:
    // The callback is run without a check, so it must not be empty.
    FontPicker(std::function<void()> beforePopup, QWidget* parent)
        : QComboBox(parent), beforePopup_(std::move(beforePopup)) {}
    void showPopup() override {
        // Refills before the base class opens the list, so the popup is laid out with the new
        // items.
        beforePopup_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> beforePopup_;
};

}  // namespace

void SettingsView::buildLanguage(QVBoxLayout* content) {
    language_ = new QComboBox(this);
    language_->setMaximumWidth(240);
    language_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fillLanguagePicker();
    // activated comes from a choice by the user, not from setCurrentIndex(), so filling the picker
    // writes nothing to the settings.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        const QString tag = language_->itemData(index).toString();
        if (!tag.isEmpty()) services_.settings->setValue(qs(StoredSettings::appLanguage), tag);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(language_);
    row->addStretch(1);
    content->addLayout(row);
    content->addWidget(texts_.label("settings.languageDesc", 12, QFont::Normal, qColor(Theme::textSecondary), this));
}

void SettingsView::fillLanguagePicker() {
    // Allows a call before the section is built.
    if (language_ == nullptr) return;
    const auto stored = services_.settings->stringValue(qs(StoredSettings::appLanguage));
    // A missing setting is passed on as nullopt, not as an empty string, so unset and empty stay
    // apart.
    fill(*language_, SettingsPickers::languageItems(L10n::language()),
         StoredSettings::text(StoredSettings::appLanguage, stored ? std::optional(stored->toStdString()) : std::nullopt));
}

void SettingsView::fillFontPicker() {
    if (font_ == nullptr) return;
    std::vector<std::string> installed;
    // Without a font source the list of installed fonts is simply empty, and fontItems() works
    // from that.
    if (services_.installedFonts) {
        for (const QString& name : services_.installedFonts()) installed.push_back(name.toStdString());
    }
    const auto stored = services_.settings->stringValue(qs(StoredSettings::terminalFont));
    fill(*font_, SettingsPickers::fontItems(L10n::language(), installed),
         StoredSettings::text(StoredSettings::terminalFont, stored ? std::optional(stored->toStdString()) : std::nullopt));
}

void SettingsView::buildSessions(QVBoxLayout* content) {
    content->addWidget(switchCard(texts_, "settings.confirmClose", "settings.confirmCloseDesc",
                                  boundSwitch(StoredSettings::confirmSessionClose), this));
    // The callback runs only when the list is opened, long after font_ has been assigned.
    font_ = new FontPicker([this] { fillFontPicker(); }, this);
    font_->setFixedWidth(180);
    // The first fill cannot wait for the popup, or the closed picker would show no font until it
    // is opened.
    fillFontPicker();
    // The shell re-fonts the live sessions when the key changes.
    connect(font_, &QComboBox::activated, this, [this](int index) {
        // Opening the list rebuilt it, so the index is valid only for the items as they are now;
        // the tag is read from them at the moment of choice.
        const QString tag = font_->itemData(index).toString();
        if (!tag.isEmpty()) services_.settings->setValue(qs(StoredSettings::terminalFont), tag);
    });
    content->addWidget(switchCard(texts_, "settings.font.title", "settings.font.body", font_, this));
    content->addWidget(switchCard(texts_, "settings.restore.title", "settings.restore.body",
                                  boundSwitch(StoredSettings::restoreSessions), this));
    content->addWidget(switchCard(texts_, "settings.resume.title", "settings.resume.body",
                                  boundSwitch(StoredSettings::autoResume), this));
}

}  // namespace orvane
