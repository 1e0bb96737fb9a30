// The three confirmations between the user and the loss of a running
// session: the kill popover (a Qt::Popup beside a session row or a pane
// header), the close sheet and the quit sheet (window-modal dialogs over the
// main window). They show what they are given and report the user's
// decision; the store carries it out.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QString>

#include <vector>

#include "core/model/session_kind.hpp"
#include "core/model/session_status.hpp"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane {

// What a confirmation shows of one session.
struct SessionCard {
    SessionKind kind = SessionKind::shell;
    QString title;
    QString projectName;  // empty when its project is gone
    SessionStatus status = SessionStatus::ready;
};

// "It is still working — the process will be interrupted." for a working
// session, else "The process and its context will be lost.".
[[nodiscard]] QString sessionWarning(SessionStatus status);

// A clickable row of a popover: symbol, title over subtitle, and a trailing
// key hint that binds nothing.
class PopoverActionRow : public QFrame {
    Q_OBJECT
public:
    PopoverActionRow(const QString& symbol, const QColor& tint, const QString& title, const QString& subtitle,
                     const QString& shortcutHint, QWidget* parent = nullptr);
    [[nodiscard]] QString hint() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QLabel* hint_ = nullptr;
};

class KillSessionPopover : public QFrame {
    Q_OBJECT
public:
    explicit KillSessionPopover(QWidget* parent = nullptr);
    void setCard(const SessionCard& card);
    // Shown with its top left at `globalPos`, kept on the screen.
    void popup(const QPoint& globalPos);

    [[nodiscard]] PopoverActionRow* keepRow() const { return keep_; }
    [[nodiscard]] PopoverActionRow* endRow() const { return end_; }

signals:
    // The end row: the popover has closed itself already.
    void endRequested();

private:
    QLabel* dot_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* warning_;
    PopoverActionRow* keep_;
    PopoverActionRow* end_;
};

class CloseSessionSheet : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { keep, close, closeAndStopAsking };

    explicit CloseSessionSheet(QWidget* window);
    void setCard(const SessionCard& card);
    [[nodiscard]] Outcome outcome() const { return outcome_; }

    [[nodiscard]] QPushButton* closeButton() const { return close_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
    [[nodiscard]] QPushButton* stopAskingButton() const { return stopAsking_; }

signals:
    void decided(orvane::CloseSessionSheet::Outcome outcome);

private:
    void finish(Outcome outcome);

    Outcome outcome_ = Outcome::keep;
    bool finished_ = false;
    QLabel* warning_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* project_;
    QLabel* dot_;
    QLabel* status_;
    QPushButton* stopAsking_;
    QPushButton* cancel_;
    QPushButton* close_;
};

class QuitSheet : public QDialog {
    Q_OBJECT
public:
    explicit QuitSheet(QWidget* window);
    // The live sessions in the store's order; the sheet lists the working
    // ones first.
    void setSessions(const std::vector<SessionCard>& sessions);

    [[nodiscard]] QString summary() const;
    // Titles as listed.
    [[nodiscard]] QStringList listedTitles() const;
    [[nodiscard]] QPushButton* quitButton() const { return quit_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }

signals:
    // Once per showing: a button, Escape or closing the sheet (false).
    void decided(bool quit);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* summary_;
    QVBoxLayout* rows_;
    QStringList listed_;
    QPushButton* cancel_;
    QPushButton* quit_;
    bool answered_ = false;
};

// The modal box when no window can show the quit sheet: true to quit.
[[nodiscard]] bool confirmQuitWithBox(std::size_t liveSessions, QWidget* parent = nullptr);

}  // namespace orvane
