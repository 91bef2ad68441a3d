/*
 * Paints a filled rectangle with a two-tone border and publishes its four appearance properties by
 * name. The widget keeps no copy of colours or thickness: each paint reads them back from the
 * owning Rectangle, so a setter only stores a value and asks for a refresh.
 */
#include "Rectangle.h"

#include "QtAccess.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tk {

namespace {

class RectangleWidget : public QWidget {
public:
    explicit RectangleWidget(Rectangle* owner) : owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width(), h = height();
        p.fillRect(0, 0, w, h, ToQColor(owner_->FillColor()));
        // Rounds to whole units, so 1.5 paints 2 and 0.4 paints none; a negative thickness counts
        // as 0.
        const int t = std::max(0, int(std::lround(owner_->BorderThickness())));
        // Each edge at most half the side, so opposite edges never overlap.
        const int tv = std::min(t, h / 2), th = std::min(t, w / 2);
        const QColor tl = ToQColor(owner_->TopLeftColor()), br = ToQColor(owner_->BottomRightColor());
        p.fillRect(0, 0, w, tv, tl);
        p.fillRect(0, 0, th, h, tl);
        // Painted after the top and left edges, so the bottom-right colour takes the top-right and
        // bottom-left corners.
        p.fillRect(0, h - tv, w, tv, br);
        p.fillRect(w - th, 0, th, h, br);
    }

private:
    Rectangle* owner_;
};

} // namespace

Rectangle::Rectangle() { SetWidget(new RectangleWidget(this)); }

const PropertyTable& Rectangle::Properties() const {
    using T = ValueType;
    // Built once, on the first call, and linked to the RectControl table.
    static const PropertyTable t(&RectControl::Properties(),
                                 {
                                     prop::Make("FillColor", T::Color, &Rectangle::SetFillColor, &Rectangle::FillColor),
                                     prop::Make("TopLeftColor", T::Color, &Rectangle::SetTopLeftColor,
                                                &Rectangle::TopLeftColor),
                                     prop::Make("BottomRightColor", T::Color, &Rectangle::SetBottomRightColor,
                                                &Rectangle::BottomRightColor),
                                     prop::Make("BorderThickness", T::Double, &Rectangle::SetBorderThickness,
                                                &Rectangle::BorderThickness),
                                 });
    return t;
}

} // namespace tk
