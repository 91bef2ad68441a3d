// A filled rectangle with a bevelled border.
#pragma once

#include "Core.h"
#include "Window.h"

namespace tk {

// A filled rectangle with a bevelled border.
class Rectangle : public RectControl {
public:
    Rectangle();
    std::string ClassName() const override { return "Rectangle"; }
    const PropertyTable& Properties() const override;

    Color FillColor() const { return fill_; }
    // Store first, then refresh: painting reads the value back through the getter. The other
    // setters keep the same order.
    void SetFillColor(Color c) { fill_ = c; Refresh(); }
    Color TopLeftColor() const { return topLeft_; }
    void SetTopLeftColor(Color c) { topLeft_ = c; Refresh(); }
    Color BottomRightColor() const { return bottomRight_; }
    void SetBottomRightColor(Color c) { bottomRight_ = c; Refresh(); }
    double BorderThickness() const { return border_; }
    // Kept as given, even when negative or fractional. Rounding and limiting happen at paint time,
    // so the getter returns exactly what was set.
    void SetBorderThickness(double t) { border_ = t; Refresh(); }

private:
    Color fill_{255, 255, 255, 0}, topLeft_{}, bottomRight_{};
    double border_ = 1;
};

} // namespace tk
