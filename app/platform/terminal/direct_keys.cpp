#include "app/platform/terminal/direct_keys.hpp"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
// Qt's own headers, held to Qt's warnings rather than ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wextra"
#include <QtGui/private/qguiapplication_p.h>
#pragma GCC diagnostic pop
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>

#include <glib.h>
// xkb.h names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "app/platform/terminal/terminal_view.hpp"
#include "core/model/direct_keys.hpp"

namespace orvane {

namespace {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using Connection = std::unique_ptr<xcb_connection_t, Deleter<xcb_disconnect>>;
using Context = std::unique_ptr<xkb_context, Deleter<xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Deleter<xkb_state_unref>>;
using ComposeTable = std::unique_ptr<xkb_compose_table, Deleter<xkb_compose_table_unref>>;
using ComposeState = std::unique_ptr<xkb_compose_state, Deleter<xkb_compose_state_unref>>;
using Event = std::unique_ptr<xcb_generic_event_t, Deleter<std::free>>;

class DirectKeys;

// The connection's descriptor in the main thread's GLib loop, one step
// below Qt's own sources: it is read only in a pass where Qt has no X
// event, posted event or timer waiting, or from Qt's filter when Qt's copy
// of a key comes first, so no earlier event Qt's reader thread handed over
// (a click into another pane, a focus change) can be overtaken. One the
// reader is still taking in, in the microseconds before it hands it over,
// could be; only synthetic input comes that close before a key.
struct KeySource {
    GSource source;
    DirectKeys* keys;
    gpointer tag;
};

class DirectKeys {
public:
    bool open();
    void watch(xcb_window_t window);
    bool qtSaw(const xcb_key_press_event_t& event);

    bool hasQueued();
    void readAll() { read(nullptr); }

private:
    bool loadKeymap();
    // Handles what the connection has, or only up to `upTo`: an event after
    // it is held back for a pass where Qt has nothing waiting.
    void read(const direct_keys::Sighting* upTo);
    void handle(const xcb_generic_event_t& event);
    void handleKey(const xcb_key_press_event_t& event);
    // The keysym and text of a key with the event's modifiers and group.
    xkb_keysym_t lookUp(const xcb_key_press_event_t& event, std::string* text);
    // The terminal a plain key may be typed into at once, with its text; null
    // when the key is to go Qt's way. In Qt's turn (its copy of the key is
    // being handled) every earlier event has been through Qt's reader.
    TerminalView* plainKeyTarget(const xcb_key_press_event_t& event, bool qtsTurn, std::string* text);
    [[nodiscard]] TerminalView* focusedTerminal(xcb_window_t window) const;
    void close();

    Connection connection_;
    std::uint8_t xkbEvent_ = 0;
    std::int32_t keyboard_ = -1;
    Context context_;
    Keymap keymap_;
    State state_;
    // The last lookup of each keycode: walking the keymap took several
    // microseconds of a key's way, its memory cold after the pause between
    // keys, and the answer only changes with the modifiers and group.
    struct Looked {
        bool known = false;
        std::uint16_t state = 0;
        xkb_keysym_t keysym = XKB_KEY_NoSymbol;
        std::string text;
    };
    std::array<Looked, 256> looked_{};
    // Mirrors Qt's compose input context: fed every press Qt handles and
    // none it does not, so a sequence under way is known here too.
    ComposeTable composeTable_;
    ComposeState compose_;
    std::set<xcb_window_t> watched_;
    direct_keys::Ledger ledger_;
    Event held_;
    KeySource* source_ = nullptr;
    bool reading_ = false;
    bool resting_ = false;
};

DirectKeys* theKeys = nullptr;
std::uint64_t typedCount = 0;

gboolean sourcePrepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<KeySource*>(source)->keys->hasQueued();
}

gboolean sourceCheck(GSource* source) {
    auto* keys = reinterpret_cast<KeySource*>(source);
    return (g_source_query_unix_fd(source, keys->tag) & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0 ||
           keys->keys->hasQueued();
}

gboolean sourceDispatch(GSource* source, GSourceFunc /*callback*/, gpointer /*data*/) {
    reinterpret_cast<KeySource*>(source)->keys->readAll();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs sourceFuncs = {sourcePrepare, sourceCheck, sourceDispatch, nullptr, nullptr, nullptr};

// Qt composes only with its own compose context; another input method may
// take any key, at any time, over D-Bus: then every key goes Qt's way.
enum class Composer { none, compose, other };
Composer qtComposer() {
    auto* integration = QGuiApplicationPrivate::platformIntegration();
    auto* context = integration ? integration->inputContext() : nullptr;
    if (!context) return Composer::none;
    return qstrcmp(context->metaObject()->className(), "QComposeInputContext") == 0 ? Composer::compose
                                                                                   : Composer::other;
}

bool DirectKeys::open() {
    const Composer composer = qtComposer();
    if (composer == Composer::other) return false;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    // Qt's display, by its name as Qt opened it.
    const QByteArray display = qgetenv("DISPLAY");
    connection_.reset(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr));
    if (!connection_ || xcb_connection_has_error(connection_.get())) return false;
    const auto ourRoot = xcb_setup_roots_iterator(xcb_get_setup(connection_.get()));
    const auto qtRoot = xcb_setup_roots_iterator(xcb_get_setup(x11->connection()));
    if (!ourRoot.data || !qtRoot.data || ourRoot.data->root != qtRoot.data->root) return false;

    std::uint8_t firstEvent = 0;
    if (!xkb_x11_setup_xkb_extension(connection_.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr)) {
        return false;
    }
    xkbEvent_ = firstEvent;
    keyboard_ = xkb_x11_get_core_keyboard_device_id(connection_.get());
    context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (keyboard_ < 0 || !context_ || !loadKeymap()) return false;
    // A new keyboard or keymap is read anew, in the order of the keys.
    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr std::uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                    XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                    XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                    XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(connection_.get(), static_cast<xcb_xkb_device_spec_t>(keyboard_), events, 0, events, parts,
                          parts, nullptr);
    // A held key repeats as presses alone, not release and press.
    constexpr std::uint32_t repeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    std::free(xcb_xkb_per_client_flags_reply(
        connection_.get(),
        xcb_xkb_per_client_flags(connection_.get(), XCB_XKB_ID_USE_CORE_KBD, repeat, repeat, 0, 0, 0), nullptr));
    if (composer == Composer::compose) {
        // The table Qt's compose context loads: the locale's, or the user's own.
        composeTable_.reset(
            xkb_compose_table_new_from_locale(context_.get(), std::setlocale(LC_CTYPE, nullptr), XKB_COMPOSE_COMPILE_NO_FLAGS));
        if (!composeTable_) return false;
        compose_.reset(xkb_compose_state_new(composeTable_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
        if (!compose_) return false;
    }
    xcb_flush(connection_.get());

    source_ = reinterpret_cast<KeySource*>(g_source_new(&sourceFuncs, sizeof(KeySource)));
    source_->keys = this;
    source_->tag = g_source_add_unix_fd(&source_->source, xcb_get_file_descriptor(connection_.get()), G_IO_IN);
    g_source_set_priority(&source_->source, G_PRIORITY_DEFAULT + 1);
    // GLib takes a source that may not recurse out of the poll while it
    // runs and puts it back after, waking the loop each time: two writes
    // and a spare pass per key. readAll() guards itself instead.
    g_source_set_can_recurse(&source_->source, TRUE);
    g_source_attach(&source_->source, g_main_context_default());
    return true;
}

bool DirectKeys::loadKeymap() {
    Keymap keymap(xkb_x11_keymap_new_from_device(context_.get(), connection_.get(), keyboard_,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return false;
    State state(xkb_state_new(keymap.get()));
    if (!state) return false;
    keymap_ = std::move(keymap);
    state_ = std::move(state);
    looked_ = {};
    return true;
}

void DirectKeys::close() {
    // Every key Qt's way from now on; Qt's copies of keys typed here are
    // still dropped, by the ledger, as they come.
    if (source_) {
        g_source_destroy(&source_->source);
        g_source_unref(&source_->source);
        source_ = nullptr;
    }
    held_.reset();
    watched_.clear();
}

void DirectKeys::watch(xcb_window_t window) {
    if (!source_ || window == XCB_NONE || watched_.count(window) != 0) return;
    const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    const auto cookie = xcb_change_window_attributes_checked(connection_.get(), window, XCB_CW_EVENT_MASK, &mask);
    if (Event error{reinterpret_cast<xcb_generic_event_t*>(xcb_request_check(connection_.get(), cookie))}) return;
    watched_.insert(window);
}

bool DirectKeys::hasQueued() {
    if (reading_) return false;
    if (!held_ && connection_) held_.reset(xcb_poll_for_queued_event(connection_.get()));
    return held_ != nullptr;
}

direct_keys::Sighting sighting(const xcb_key_press_event_t& event) {
    return {.window = event.event,
            .time = event.time,
            .keycode = event.detail,
            .state = event.state,
            .press = (event.response_type & 0x7f) == XCB_KEY_PRESS};
}

// The server time of a key or keyboard event, where both keep it.
std::uint32_t eventTime(const xcb_generic_event_t& event) {
    return reinterpret_cast<const xcb_key_press_event_t&>(event).time;
}

void DirectKeys::read(const direct_keys::Sighting* upTo) {
    if (reading_) {
        // A nested event loop inside a key's handling: the descriptor rests
        // until the outer read is done, so the loop does not spin on it.
        g_source_modify_unix_fd(&source_->source, source_->tag, static_cast<GIOCondition>(0));
        resting_ = true;
        return;
    }
    reading_ = true;
    while (source_) {
        Event event = held_ ? std::move(held_) : Event{xcb_poll_for_event(connection_.get())};
        if (!event) break;
        const std::uint8_t type = event->response_type & 0x7f;
        const bool key = type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE;
        if (upTo && (key || type == xkbEvent_) && direct_keys::timeBefore(upTo->time, eventTime(*event))) {
            held_ = std::move(event);
            break;
        }
        handle(*event);
        if (upTo && key && sighting(reinterpret_cast<const xcb_key_press_event_t&>(*event)) == *upTo) break;
    }
    reading_ = false;
    if (resting_ && source_) g_source_modify_unix_fd(&source_->source, source_->tag, G_IO_IN);
    resting_ = false;
    if (source_ && xcb_connection_has_error(connection_.get())) close();
}

void DirectKeys::handle(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        handleKey(reinterpret_cast<const xcb_key_press_event_t&>(event));
    } else if (type == xkbEvent_) {
        const std::uint8_t kind = reinterpret_cast<const std::uint8_t*>(&event)[1];
        if ((kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) && !loadKeymap()) close();
    }
}

xkb_keysym_t DirectKeys::lookUp(const xcb_key_press_event_t& event, std::string* text) {
    // The core state carries the modifiers and, in bits 13 and 14, the group;
    // the pointer buttons between them change nothing here.
    const auto state = static_cast<std::uint16_t>(event.state & 0x60ff);
    Looked& looked = looked_[event.detail];
    if (!looked.known || looked.state != state) {
        xkb_state_update_mask(state_.get(), state & 0xff, 0, 0, 0, 0, (state >> 13) & 3);
        std::array<char, 64> buffer{};
        const int size = xkb_state_key_get_utf8(state_.get(), event.detail, buffer.data(), buffer.size());
        looked = {.known = true,
                  .state = state,
                  .keysym = xkb_state_key_get_one_sym(state_.get(), event.detail),
                  .text = std::string(buffer.data(), size > 0 && size < static_cast<int>(buffer.size()) ? size : 0)};
    }
    if (text) *text = looked.text;
    return looked.keysym;
}

TerminalView* DirectKeys::focusedTerminal(xcb_window_t window) const {
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget() || QWidget::keyboardGrabber()) {
        return nullptr;
    }
    auto* view = qobject_cast<TerminalView*>(QApplication::focusWidget());
    if (!view || !view->engine() || !view->isVisible() || !view->isEnabled()) return nullptr;
    QWidget* top = view->window();
    QWindow* handle = top->windowHandle();
    if (!handle || handle != QGuiApplication::focusWindow() || !top->isActiveWindow() || handle->winId() != window) {
        return nullptr;
    }
    return view;
}

TerminalView* DirectKeys::plainKeyTarget(const xcb_key_press_event_t& event, bool qtsTurn, std::string* text) {
    const direct_keys::Sighting key = sighting(event);
    const xkb_keysym_t keysym = key.press ? lookUp(event, text) : XKB_KEY_NoSymbol;
    bool composing = false;
    if (compose_ && key.press) {
        // Whether the key starts a sequence: fed and taken back, since Qt
        // feeds its own copy if the key goes its way.
        composing = xkb_compose_state_get_status(compose_.get()) != XKB_COMPOSE_NOTHING;
        if (!composing) {
            xkb_compose_state_feed(compose_.get(), keysym);
            composing = xkb_compose_state_get_status(compose_.get()) != XKB_COMPOSE_NOTHING;
            xkb_compose_state_reset(compose_.get());
        }
    }
    TerminalView* view = key.press ? focusedTerminal(event.event) : nullptr;
    const direct_keys::KeyFacts facts{
        .press = key.press,
        .state = key.state,
        .keysym = keysym,
        .text = *text,
        .composing = composing,
        .terminalFocused = view != nullptr,
        .qtBehind = (!qtsTurn && ledger_.qtBehind()) || QWindowSystemInterface::windowSystemEventsQueued() > 0,
    };
    return direct_keys::mayTypeDirectly(facts) ? view : nullptr;
}

void DirectKeys::handleKey(const xcb_key_press_event_t& event) {
    const direct_keys::Sighting key = sighting(event);
    if (ledger_.qtHadIt(key)) return;
    std::string text;
    TerminalView* view = plainKeyTarget(event, false, &text);
    if (!view) {
        ledger_.leftToQt(key);
        return;
    }
    ledger_.typed(key);
    ++typedCount;
    view->typeText(text);
}

bool DirectKeys::qtSaw(const xcb_key_press_event_t& event) {
    const direct_keys::Sighting key = sighting(event);
    // Qt's reader thread was quicker than ours. Ours is read up to the key
    // now, so it is decided in our stream's order, after all that came
    // before it (a new keymap among them), and mostly typed from there.
    const bool readBefore = ledger_.oursRead(key);
    if (key.press && source_ && !reading_ && !readBefore) read(&key);
    if (ledger_.qtSaw(key)) return true;
    if (key.press && source_ && readBefore) {
        // Ours left the key to Qt (an earlier event was still on its way
        // through Qt). Every event before it has been through Qt now: a
        // plain key is typed here all the same, without Qt's key handling.
        std::string text;
        if (TerminalView* view = plainKeyTarget(event, true, &text)) {
            ++typedCount;
            view->typeText(text);
            return true;
        }
    }
    if (compose_ && key.press) xkb_compose_state_feed(compose_.get(), lookUp(event, nullptr));
    return false;
}

}  // namespace

void startDirectKeys() {
    static bool started = false;
    if (started || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    started = true;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) return;
    // Outlives the application, which it leaves on its way out.
    static DirectKeys keys;
    if (keys.open()) theKeys = &keys;
}

void watchDirectKeys(const QWidget& window) {
    if (!theKeys) return;
    if (QWindow* handle = window.windowHandle()) theKeys->watch(static_cast<xcb_window_t>(handle->winId()));
}

std::uint64_t directKeysTyped() { return typedCount; }

bool dropsQtKeyCopy(const xcb_key_press_event_t& event) { return theKeys && theKeys->qtSaw(event); }

}  // namespace orvane
