/*
 * Gives a program a surface it paints itself. Canvas owns the settings, and a private Qt widget
 * turns paint and mouse events into the canvas's own events through a pointer back to it. Painting
 * lays the backdrop down first and the Paint handler's picture over it. Setters store their value
 * and then update the widget or ask for a repaint, so the widget must be set before they are used.
 */
#include "Canvas.h"

#include "Picture.h"
#include "QtAccess.h"
#include "ControlSupport.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace tk {

using namespace support;

namespace {

class CanvasWidget : public QWidget {
public:
    explicit CanvasWidget(Canvas* owner) : owner_(owner) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter painter(this);
        if (Ref<Picture> b = owner_->Backdrop()) DrawAtPointSize(painter, b->Image(), QPointF(0, 0));
        // The backdrop is already drawn and needs no handler. An empty widget stops here, before a
        // picture of zero size would be made.
        if (!owner_->Paint.IsBound() || width() <= 0 || height() <= 0) return;
        std::vector<Rect> rects;
        for (const QRect& r : e->region()) rects.push_back({r.x(), r.y(), r.width(), r.height()});
        // The handler draws into a new picture of the full widget size at each paint, even when
        // few rectangles need it, so nothing from the last paint remains.
        Picture scratch(width(), height());
        owner_->Paint.Raise(*owner_, scratch.GetGraphics(), rects);
        DrawAtPointSize(painter, scratch.Image(), QPointF(0, 0));
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) {
            e->ignore();
            return;
        }
        QPoint at = e->position().toPoint();
        // An unhandled press belongs to whatever lies below: the parent gets it.
        if (owner_->MouseDown.Raise(*owner_, at.x(), at.y())) e->accept();
        else e->ignore();
    }

    // Qt sends this in place of the second press. With a handler bound, a quick pair of clicks
    // therefore raises MouseDown once and DoubleClick once.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && owner_->DoubleClick.IsBound()) {
            QPoint at = e->position().toPoint();
            owner_->DoubleClick.Raise(*owner_, at.x(), at.y());
            e->accept();
            return;
        }
        // Without a handler the second click of a quick pair is one more press.
        mousePressEvent(e);
    }

    void enterEvent(QEnterEvent*) override { owner_->MouseEnter.Raise(*owner_); }
    void leaveEvent(QEvent*) override { owner_->MouseExit.Raise(*owner_); }

private:
    Canvas* owner_;
};

} // namespace

Canvas::Canvas() {
    auto* w = new CanvasWidget(this);
    w->setFocusPolicy(Qt::NoFocus);
    SetWidget(w);
}

const PropertyTable& Canvas::Properties() const {
    using T = ValueType;
    // Built on the first call and shared by all canvases, with the RectControl table as its base.
    static const PropertyTable t(&RectControl::Properties(),
                                 {
                                     prop::Stored("DoubleBuffer", T::Boolean),
                                     prop::Stored("AllowFocusRing", T::Boolean),
                                     prop::Make("AllowFocus", T::Boolean, &Canvas::SetAllowFocus, &Canvas::AllowFocus),
                                     prop::Stored("AllowTabs", T::Boolean),
                                     prop::Make("Transparent", T::Boolean, &Canvas::SetTransparent, &Canvas::Transparent),
                                 });
    return t;
}

void Canvas::SetBackdrop(Ref<Picture> p) {
    backdrop_ = std::move(p);
    Refresh();
}

void Canvas::SetMouseCursor(Ref<MouseCursor> c) {
    cursor_ = std::move(c);
    // Without a cursor of its own the widget shows its parent's.
    if (cursor_) Widget()->setCursor(ToQCursor(*cursor_));
    else Widget()->unsetCursor();
}

void Canvas::SetTransparent(bool t) {
    transparent_ = t;
    // Either way nothing is filled: what lies below shows where nothing is drawn.
    Widget()->setAttribute(Qt::WA_NoSystemBackground, t);
    Refresh();
}

void Canvas::SetAllowFocus(bool f) {
    allowFocus_ = f;
    // StrongFocus accepts focus by both Tab and click.
    Widget()->setFocusPolicy(f ? Qt::StrongFocus : Qt::NoFocus);
}

} // namespace tk
