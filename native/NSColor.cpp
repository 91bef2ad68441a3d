// NSColor: plain colour values.
#include "Internal.h"

namespace native {

Result NSColor_colorWithCalibratedWhite_alpha(id, const std::vector<Arg>& a) {
    auto* c = New<ColorObject>("NSColor");
    c->red = c->green = c->blue = DoubleArg(a, 0);
    c->alpha = DoubleArg(a, 1);
    return Obj(c);
}

} // namespace native
