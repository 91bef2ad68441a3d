#include "Clipboard.h"

#include "Picture.h"
#include "QtAccess.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tk {

namespace Clipboard {
void SetPicture(Ref<Picture> p) {
    QClipboard* c = QGuiApplication::clipboard();
    if (!p) {
        c->clear();
        return;
    }
    // A picture whose data turned out not to decode has no pixels: nothing is copied.
    const QImage image = ToQImage(*p);
    if (image.isNull()) return;
    c->setImage(image.convertToFormat(QImage::Format_ARGB32));
}

Ref<Picture> GetPicture() {
    QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) return nullptr;
    auto p = std::make_shared<Picture>(image.width(), image.height());
    p->SetImage(image.convertToFormat(QImage::Format_ARGB32));
    return p;
}
} // namespace Clipboard

} // namespace tk
