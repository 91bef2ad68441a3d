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
    c->setImage(ToQImage(*p).convertToFormat(QImage::Format_ARGB32));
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
