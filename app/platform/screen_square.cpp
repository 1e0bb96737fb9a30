/*
 * Sends a small image straight to an X11 window with xcb_put_image, over the connection Qt already
 * holds. putOnScreen has wholeOnScreenAt turn the widget into a point in its native ancestor, then
 * putOnWindow checks the image and takes depth and GC from windowFor. Every refusal comes before
 * the put. windowFor's list is shared without a lock, so calls have to stay on one thread, as
 * QWidget demands anyway.
 */
#include "app/platform/screen_square.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace orvane {

std::optional<QPoint> wholeOnScreenAt(const QWidget& widget) {
    // A widget with an X window of its own has no place in an ancestor's pixels. internalWinId()
    // is asked because winId() would create that window.
    if (!widget.isVisible() || widget.internalWinId() != 0 || widget.graphicsEffect() != nullptr) return std::nullopt;
    const QWidget* native = widget.nativeParentWidget();
    if (native == nullptr) return std::nullopt;
    QRect square = widget.rect();
    const QWidget* w = &widget;
    while (w != native) {
        const QWidget* parent = w->parentWidget();
        if (parent == nullptr || parent->graphicsEffect() != nullptr) return std::nullopt;
        // From w's coordinates to its parent's, which the checks below work in. A widget at (5, 6)
        // in a parent at (20, 30) of the window goes from (0, 0) to (5, 6), then (25, 36).
        square.translate(w->pos());
        if (!parent->rect().contains(square)) return std::nullopt;
        // Children stack in their order: the later ones lie above.
        const QObjectList& children = parent->children();
        auto it = std::find(children.begin(), children.end(), w);
        if (it == children.end()) return std::nullopt;
        for (++it; it != children.end(); ++it) {
            if (!(*it)->isWidgetType()) continue;
            const auto* above = static_cast<const QWidget*>(*it);
            // Only bounding rectangles are compared, so a masked or see-through sibling also
            // refuses. A dialog can be a child too, but as a window of its own it is not in this
            // stack.
            if (!above->isWindow() && above->isVisible() && above->geometry().intersects(square)) return std::nullopt;
        }
        w = parent;
    }
    return square.topLeft();
}

namespace {

// What a window's pixels look like to the X server, learnt once per window.
struct XWindow {
    xcb_window_t id = 0;
    uint8_t depth = 0;
    xcb_gcontext_t gc = 0;
    bool usable = false;
};

// 32 bits a pixel, in this machine's byte order, red, green and blue in
// the bytes a QImage keeps them in: the image goes as it is.
bool plainTrueColour(const xcb_setup_t* setup, xcb_visualid_t visual, uint8_t depth) {
    if (std::endian::native != std::endian::little || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    if (depth != 24 && depth != 32) return false;
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth) format = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    if (!format) return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem > 0; xcb_screen_next(&screen)) {
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem > 0; xcb_depth_next(&d)) {
            if (d.data->depth != depth) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
                if (v.data->visual_id != visual) continue;
                // A pixel 0xff112233 lies in memory as 33 22 11 ff; read as a little-endian word,
                // the masks pick 11 as red, 22 as green and 33 as blue.
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                       v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
            }
        }
    }
    return false;
}

xcb_connection_t* connection() {
    // The first answer holds for the process, null included, so the first call has to come after
    // the application object exists.
    static xcb_connection_t* const c = [] {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return static_cast<xcb_connection_t*>(nullptr);
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->connection() : nullptr;
    }();
    return c;
}

XWindow windowFor(xcb_connection_t* c, xcb_window_t id) {
    static std::vector<XWindow> known;
    for (const XWindow& w : known) {
        if (w.id == id) return w;
    }
    // Two round trips, once for each window.
    XWindow w;
    w.id = id;
    // Both requests are made before either reply is awaited, so the waits overlap. A failed one
    // gives a null reply, and the window is then remembered as unusable.
    const auto geometryCookie = xcb_get_geometry(c, id);
    const auto attributesCookie = xcb_get_window_attributes(c, id);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    if (geometry != nullptr && attributes != nullptr) {
        w.depth = geometry->depth;
        w.usable = plainTrueColour(xcb_get_setup(c), attributes->visual, w.depth);
    }
    std::free(geometry);
    std::free(attributes);
    if (w.usable) {
        w.gc = xcb_generate_id(c);
        const uint32_t noExposures = 0;
        xcb_create_gc(c, w.gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    known.push_back(w);
    return w;
}

}  // namespace

bool putOnWindow(const QWidget& window, QPoint at, const QImage& image) {
    xcb_connection_t* c = connection();
    if (c == nullptr || image.devicePixelRatio() != 1.0 || image.isNull()) return false;
    if (image.bytesPerLine() != image.width() * 4 ||
        (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)) {
        return false;
    }
    // A request longer than the server takes would close the connection.
    const std::uint64_t words = static_cast<std::uint64_t>(image.sizeInBytes()) / 4 + 6;
    if (words > xcb_get_maximum_request_length(c)) return false;
    const WId id = window.internalWinId();
    if (id == 0) return false;
    const XWindow x = windowFor(c, static_cast<xcb_window_t>(id));
    if (!x.usable) return false;
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.id, x.gc, static_cast<uint16_t>(image.width()),
                  static_cast<uint16_t>(image.height()), static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 0,
                  x.depth, static_cast<uint32_t>(image.sizeInBytes()), image.constBits());
    // xcb buffers requests, so without this the pixels could sit unsent. No reply is awaited: true
    // means sent, not drawn.
    xcb_flush(c);
    return true;
}

bool putOnScreen(const QWidget& widget, const QImage& image) {
    if (image.size() != widget.size()) return false;
    const std::optional<QPoint> at = wholeOnScreenAt(widget);
    if (!at) return false;
    return putOnWindow(*widget.nativeParentWidget(), *at, image);
}

}  // namespace orvane
