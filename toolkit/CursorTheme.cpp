#include "CursorTheme.h"

#include <QGuiApplication>

#include <cstdlib>

// Xlib's macros (None, Bool, Status, ...) stay in this file.
#include <X11/Xlib.h>
#include <X11/Xcursor/Xcursor.h>

namespace tk {

bool LoadThemeCursor(const char* name, QImage& image, int& hotX, int& hotY) {
    Display* display = nullptr;
    if (auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        display = x11->display();
    const char* theme = display ? XcursorGetTheme(display) : std::getenv("XCURSOR_THEME");
    int size = display ? XcursorGetDefaultSize(display) : 0;
    if (size <= 0) size = 24;
    XcursorImage* x = XcursorLibraryLoadImage(name, theme, size);
    if (!x) return false;
    // Xcursor pixels are premultiplied ARGB, one 32-bit word each.
    QImage loaded(reinterpret_cast<const uchar*>(x->pixels), int(x->width), int(x->height), int(x->width) * 4,
                  QImage::Format_ARGB32_Premultiplied);
    image = loaded.copy();
    hotX = int(x->xhot);
    hotY = int(x->yhot);
    XcursorImageDestroy(x);
    return !image.isNull();
}

} // namespace tk
