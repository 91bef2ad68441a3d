// NSWindow: the native side of a toolkit window. Frames arrive in the original
// platform's coordinates (origin at the main screen's bottom-left, y upwards)
// and are converted here, once.
#include "Bridge.h"
#include "Internal.h"

#include "../toolkit/QtAccess.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <map>

namespace native {

namespace {
struct WindowObject : objc_object {
    using objc_object::objc_object;
    tk::Window* window = nullptr;
    double alpha = 1;
    bool opaque = true;
    ColorObject background;
    WindowObject(const ClassInfo* c, tk::Window* w) : objc_object(c), window(w), background(c) {}
};

std::map<tk::Window*, WindowObject*>& Windows() {
    static auto& m = *new std::map<tk::Window*, WindowObject*>; // outlives the windows destroyed at exit
    return m;
}

tk::Window& Of(id self) { return *static_cast<WindowObject*>(self)->window; }

// Translucency must be on before the native window exists; a shown window
// gets it on its next show.
void UpdateTranslucency(WindowObject* w) {
    QMainWindow* frame = tk::FrameOf(*w->window);
    bool clear = !w->opaque && w->background.alpha < 1;
    frame->setAttribute(Qt::WA_TranslucentBackground, clear);
    frame->setAttribute(Qt::WA_NoSystemBackground, clear);
    // The menu bar and toolbar stay solid, as they would in a title bar.
    frame->menuBar()->setAutoFillBackground(true);
    for (QToolBar* t : frame->findChildren<QToolBar*>()) t->setAutoFillBackground(true);
    frame->update();
}

double MainScreenHeight() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}
} // namespace

void* NSWindowFor(tk::Window& w) {
    auto& m = Windows();
    auto it = m.find(&w);
    if (it != m.end()) return it->second;
    auto* o = new WindowObject(InfoOf("NSWindow"), &w);
    o->immortal = true;
    o->background.red = o->background.green = o->background.blue = 1;
    m[&w] = o;
    return o;
}

void ForgetWindow(tk::Window& w) {
    auto it = Windows().find(&w);
    if (it == Windows().end()) return;
    delete it->second;
    Windows().erase(it);
}

Result NSWindow_setBackgroundColor(id self, const std::vector<Arg>& a) {
    auto* w = static_cast<WindowObject*>(self);
    if (auto* c = dynamic_cast<ColorObject*>(ObjectArg(a, 0))) {
        w->background.red = c->red;
        w->background.green = c->green;
        w->background.blue = c->blue;
        w->background.alpha = c->alpha;
    }
    UpdateTranslucency(w);
    return None();
}

Result NSWindow_setOpaque(id self, const std::vector<Arg>& a) {
    auto* w = static_cast<WindowObject*>(self);
    w->opaque = BoolArg(a, 0);
    UpdateTranslucency(w);
    return None();
}

Result NSWindow_isOpaque(id self, const std::vector<Arg>&) { return Flag(static_cast<WindowObject*>(self)->opaque); }

Result NSWindow_backgroundColor(id self, const std::vector<Arg>&) {
    auto* w = static_cast<WindowObject*>(self);
    auto* c = New<ColorObject>("NSColor");
    c->red = w->background.red;
    c->green = w->background.green;
    c->blue = w->background.blue;
    c->alpha = w->background.alpha;
    return Obj(c);
}

// The shadow follows the window's shape; the window system redraws it.
Result NSWindow_invalidateShadow(id self, const std::vector<Arg>&) {
    tk::FrameOf(Of(self))->update();
    return None();
}

Result NSWindow_setMovableByWindowBackground(id self, const std::vector<Arg>& a) {
    Of(self).MovableByBackground = BoolArg(a, 0);
    return None();
}

Result NSWindow_isMovableByWindowBackground(id self, const std::vector<Arg>&) {
    return Flag(Of(self).MovableByBackground);
}

Result NSWindow_setAlphaValue(id self, const std::vector<Arg>& a) {
    auto* w = static_cast<WindowObject*>(self);
    w->alpha = DoubleArg(a, 0);
    tk::FrameOf(*w->window)->setWindowOpacity(w->alpha);
    return None();
}

// The frame is the whole window, title bar included; the animation runs to its
// end before the call returns, so a quit that follows leaves it where it went.
Result NSWindow_setFrame_display_animate(id self, const std::vector<Arg>& a) {
    NSRect f = RectArg(a, 0);
    bool display = BoolArg(a, 1), animate = BoolArg(a, 2);
    QMainWindow* frame = tk::FrameOf(Of(self));
    // The window system's decorations lie around the window's own geometry.
    QRect outer = frame->frameGeometry(), inner = frame->geometry();
    int left = inner.left() - outer.left(), top = inner.top() - outer.top();
    int right = outer.right() - inner.right(), bottom = outer.bottom() - inner.bottom();
    double outerTop = MainScreenHeight() - (f.y + f.height);
    QRect target(int(f.x) + left, int(outerTop) + top, std::max(0, int(f.width) - left - right),
                 std::max(0, int(f.height) - top - bottom));

    // A window that cannot be resized keeps its content size; lift that for the move.
    if (frame->layout()) frame->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    frame->setMinimumSize(0, 0);
    frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (QWidget* content = tk::ContentOf(Of(self))) content->setMinimumSize(0, 0);

    if (animate && frame->isVisible()) {
        QPropertyAnimation anim(frame, "geometry");
        anim.setDuration(250);
        anim.setStartValue(frame->geometry());
        anim.setEndValue(target);
        anim.setEasingCurve(QEasingCurve::InOutQuad);
        QEventLoop loop;
        QObject::connect(&anim, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(2000, &loop, &QEventLoop::quit); // never hang on a stalled animation
        anim.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    frame->setGeometry(target);
    if (display) frame->repaint();
    return None();
}

} // namespace native
