// The canvas: a backdrop picture, painting, presses and its own mouse cursor.
#pragma once

#include "MouseCursor.h"
#include "Window.h"

namespace tk {

class Graphics;
class Picture;

struct Rect {
    int64_t left = 0, top = 0, width = 0, height = 0;
};

class Canvas : public RectControl {
public:
    Canvas();
    std::string ClassName() const override { return "Canvas"; }
    const PropertyTable& Properties() const override;
    void RaiseOpen() override { Open.Raise(*this); }

    Event<void(Canvas&)> Open;
    Event<void(Canvas&, Graphics&, const std::vector<Rect>&)> Paint;
    Event<bool(Canvas&, int64_t x, int64_t y)> MouseDown; // true: the press is handled
    Event<void(Canvas&, int64_t x, int64_t y)> DoubleClick;
    // The pointer came over the canvas, or left it; raised also while it is disabled.
    Event<void(Canvas&)> MouseEnter;
    Event<void(Canvas&)> MouseExit;

    // Drawn at 0,0 at its own size below whatever Paint draws.
    void SetBackdrop(Ref<Picture> p);
    Ref<Picture> Backdrop() const { return backdrop_; }
    void SetMouseCursor(Ref<MouseCursor> c);
    Ref<MouseCursor> GetMouseCursor() const { return cursor_; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t);
    bool AllowFocus() const { return allowFocus_; }
    void SetAllowFocus(bool f);

private:
    Ref<Picture> backdrop_;
    Ref<MouseCursor> cursor_;
    bool transparent_ = false, allowFocus_ = false;
};

} // namespace tk
