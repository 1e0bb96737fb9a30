#include "app/platform/terminal/immediate_keys.hpp"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include <xcb/xcb.h>

#include "app/platform/terminal/direct_keys.hpp"
#include "app/platform/terminal/terminal_view.hpp"
#include "core/model/direct_keys.hpp"

namespace orvane {

namespace {

// Keys held with Control, Alt, Mod3 or Super may be shortcuts, here as on
// the direct path; the mask is X11's core modifier bits.
static_assert(direct_keys::kShortcutModifiers ==
              (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4));

class ImmediateKeys : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7f;
        if ((type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) &&
            dropsQtKeyCopy(*reinterpret_cast<const xcb_key_press_event_t*>(event))) {
            setImmediate(false);
            return true;  // typed, on our own connection or just now
        }
        const bool atOnce =
            type == XCB_KEY_PRESS &&
            deliversKeyAtOnce(type, reinterpret_cast<const xcb_key_press_event_t*>(event)->state,
                              qobject_cast<TerminalView*>(QApplication::focusWidget()) != nullptr,
                              QWindowSystemInterface::windowSystemEventsQueued() > 0);
        setImmediate(atOnce);
        return false;
    }

    // While it is on, every window-system event is delivered at once, so
    // none can overtake another; off again before the event loop sleeps.
    void setImmediate(bool on) {
        if (on == immediate_) return;
        immediate_ = on;
        QWindowSystemInterface::setSynchronousWindowSystemEvents(on);
    }

private:
    bool immediate_ = false;
};

}  // namespace

bool deliversKeyAtOnce(std::uint8_t responseType, std::uint16_t state, bool terminalFocused, bool eventsWaiting) {
    return responseType == XCB_KEY_PRESS && (state & direct_keys::kShortcutModifiers) == 0 && terminalFocused &&
           !eventsWaiting;
}

void installImmediateKeys() {
    static bool installed = false;
    if (installed || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    installed = true;
    startDirectKeys();
    // Outlives the application, which it leaves on its way out.
    static ImmediateKeys filter;
    qApp->installNativeEventFilter(&filter);
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { filter.setImmediate(false); });
    }
}

}  // namespace orvane
