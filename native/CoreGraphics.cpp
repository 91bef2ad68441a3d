// Core Graphics: the drawing context of a toolkit picture and the one drawing
// function the programs look up by name.
#include "Bridge.h"
#include "Internal.h"

#include "../toolkit/Picture.h"
#include "../toolkit/QtAccess.h"

#include <QPainter>

namespace native {

namespace {
// Paints into its picture. Its user space is Core Graphics' own: points, with
// the origin at the picture's bottom-left corner and y growing upwards.
struct CGContextObject : objc_object {
    using objc_object::objc_object;
    tk::Picture* target = nullptr;
};
} // namespace

void* NewDrawingContext(tk::Picture& target) {
    auto* c = new CGContextObject(InfoOf("CGContext"));
    c->immortal = true; // owned by the picture's graphics, not by the pool
    c->target = &target;
    return static_cast<id>(c);
}

void FreeDrawingContext(void* context) { delete static_cast<CGContextObject*>(static_cast<id>(context)); }

// Draws the image scaled into the rectangle, upright: Core Graphics places an
// image's first row at the top of the rectangle in its y-up space.
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image) {
    if (!c || !image) return;
    auto* context = dynamic_cast<CGContextObject*>(c);
    auto* img = dynamic_cast<CGImageObject*>(image);
    if (!context) throw tk::InvalidArgumentException("object of class " + ClassNameOf(c) + " is not a CGContext");
    if (!img) throw tk::InvalidArgumentException("object of class " + ClassNameOf(image) + " is not a CGImage");
    if (img->image.isNull() || rect.width <= 0 || rect.height <= 0) return;

    QImage& pixels = tk::PixelsForPainting(*context->target);
    if (pixels.isNull()) return;
    const double height = double(context->target->Height());
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect.x, height - rect.y - rect.height, rect.width, rect.height), img->image);
}

} // namespace native
