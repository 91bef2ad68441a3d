// Mouse cursors: made from a picture and a hot spot, or built in by name.
#pragma once

#include "Core.h"

namespace tk {

class Picture;

class MouseCursor : public Object {
public:
    // A cursor made from a picture (nil gives the standard pointer) and a hot spot.
    MouseCursor(Ref<class Picture> picture, int64_t hotX, int64_t hotY);
    std::string ClassName() const override { return "MouseCursor"; }
    // The built-in cursors by name: ArrowAllDirections, ArrowEastWest, ... StandardPointer, Wait.
    // Nil for an unknown name.
    static Ref<MouseCursor> BuiltIn(std::string_view name);

    Ref<class Picture> Picture() const { return picture_; }
    int64_t HotX() const { return hotX_; }
    int64_t HotY() const { return hotY_; }
    const std::string& BuiltInName() const { return builtIn_; }

private:
    MouseCursor() = default;
    Ref<class Picture> picture_;
    int64_t hotX_ = 0, hotY_ = 0;
    std::string builtIn_;
};

} // namespace tk
