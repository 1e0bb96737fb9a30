// The installed-skills list of the configuration panel: a search field, at
// most one line for an empty list, and the skills in foldable groups by
// origin, each drawn by a SkillRow. It only reads the skills; the query and
// the user's folding live as long as the panel.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "core/agents/installed_skill.hpp"
#include "core/agents/skill_filter.hpp"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class ElidedText;

using RevealFolder = std::function<void(const QString& folder)>;

// One skill: its name, and its description on one line, four while the
// pointer is over the row, when the folder button shows too.
class SkillRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLines = 1;
    static constexpr int kHoverLines = 4;

    SkillRow(InstalledSkill skill, RevealFolder reveal, QWidget* parent = nullptr);
    [[nodiscard]] const InstalledSkill& skill() const { return skill_; }
    [[nodiscard]] bool isHovering() const { return hovering_; }
    // Null for a skill without a description.
    [[nodiscard]] ElidedText* descriptionText() const { return description_; }
    [[nodiscard]] QToolButton* revealButton() const { return reveal_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovering(bool hovering);

    InstalledSkill skill_;
    RevealFolder revealFolder_;
    ElidedText* description_ = nullptr;
    QToolButton* reveal_;
    bool hovering_ = false;
};

// A group's header: chevron, title and the count of its shown skills.
class SkillGroupHeader : public QAbstractButton {
    Q_OBJECT
public:
    SkillGroupHeader(const QString& group, const QString& title, std::size_t count, bool unfolded,
                     QWidget* parent = nullptr);
    [[nodiscard]] const QString& group() const { return group_; }
    [[nodiscard]] const QString& title() const { return title_; }
    [[nodiscard]] std::size_t count() const { return count_; }
    [[nodiscard]] bool isUnfolded() const { return unfolded_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString group_;
    QString title_;
    std::size_t count_;
    bool unfolded_;
};

class SkillsPanel : public QWidget {
    Q_OBJECT
public:
    // `language`: the interface language's identifier, for the search's
    // case folding.
    SkillsPanel(RevealFolder reveal, std::string language, QWidget* parent = nullptr);

    // A new list (after each reload of the service): folded once for search.
    void setSkills(std::vector<InstalledSkill> skills);
    [[nodiscard]] const std::vector<InstalledSkill>& skills() const { return skills_; }

    [[nodiscard]] QString query() const;
    [[nodiscard]] const SkillFilter::ExpandedGroups& expandedGroups() const { return expanded_; }

    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] QToolButton* clearButton() const { return clear_; }
    // Null when no line is shown.
    [[nodiscard]] QLabel* emptyLine() const { return emptyLine_; }
    [[nodiscard]] std::vector<SkillGroupHeader*> groupHeaders() const;
    [[nodiscard]] std::vector<SkillRow*> rows() const;

private:
    void redraw();

    RevealFolder reveal_;
    std::string language_;
    std::vector<InstalledSkill> skills_;
    SkillFilter::Index index_;
    SkillFilter::ExpandedGroups expanded_;
    QLineEdit* search_;
    QToolButton* clear_;
    QVBoxLayout* body_;
    QWidget* groupsBox_ = nullptr;
    QLabel* emptyLine_ = nullptr;
};

}  // namespace orvane
