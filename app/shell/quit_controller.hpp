// The one way out of the application. The menu, the tray, closing the
// window where there is no tray, SIGTERM/SIGINT and the desktop's logout all
// come here. With live sessions a user's request is confirmed first: by the
// quit sheet over the shown window (the store's quit handshake), else by a
// modal box; a signal saves and quits without asking. Quitting itself is
// QCoreApplication::quit(); aboutToQuit has the store save and end every
// session.
#pragma once

#include <QObject>

#include <cstddef>
#include <functional>

class QSessionManager;

namespace orvane {

// What the controller reads and calls; the application wires these to the
// store, the window and the dialogs, tests to fakes.
struct QuitHooks {
    // False until the window was first shown (the store's wiring): a quit
    // then goes at once.
    std::function<bool()> storeReady;
    std::function<std::size_t()> liveSessionCount;
    // The store's confirmingQuit: the sheet is up.
    std::function<bool()> confirmingQuit;
    // The window is shown (not hidden, not minimised away).
    std::function<bool()> windowShown;
    // Raises the window and gives it the keyboard.
    std::function<void()> raiseWindow;
    // quitReplyPending and confirmingQuit true: the sheet shows, and the
    // store answers through reply().
    std::function<void()> beginAsking;
    // The modal box for a hidden window: true to quit.
    std::function<bool(std::size_t liveSessions)> confirmWithBox;
    // Saves the state file (at logout, before the session manager ends us).
    std::function<void()> save;
    // QCoreApplication::quit() when empty.
    std::function<void()> quitApplication;
};

class QuitController : public QObject {
    Q_OBJECT
public:
    enum class Source { user, signal, logout };
    enum class Answer { quitting, asking, refused };

    explicit QuitController(QuitHooks hooks, QObject* parent = nullptr);

    Answer requestQuit(Source source = Source::user);
    // The store's answer to a request that waited for the sheet.
    void reply(bool quit);
    // QGuiApplication::commitDataRequest: asks when interaction is allowed
    // and cancels the logout on a no; saves either way.
    void commitData(QSessionManager& manager);
    // The same decision without a session manager; false cancels the logout.
    bool allowLogout(bool interactionAllowed);

    [[nodiscard]] bool isQuitting() const { return quitting_; }

signals:
    void quitRequested();

private:
    Answer quitNow();
    [[nodiscard]] std::size_t liveCount() const;

    QuitHooks hooks_;
    bool quitting_ = false;
};

}  // namespace orvane
