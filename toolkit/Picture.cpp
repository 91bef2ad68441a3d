// Minimal eager picture implementation; replaced by the decoding pipeline.
#include "Picture.h"

#include "Application.h"
#include "FolderItem.h"
#include "QtAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace tk {

struct PictureData {
    QImage image;
};

Picture::Picture(int64_t width, int64_t height, int64_t)
    : d_(std::make_unique<PictureData>()), graphics_(std::make_unique<Graphics>(*this)) {
    d_->image = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    d_->image.fill(Qt::transparent);
}
Picture::~Picture() = default;

int64_t Picture::Width() const { return d_->image.width(); }
int64_t Picture::Height() const { return d_->image.height(); }
Graphics& Picture::GetGraphics() { return *graphics_; }
const QImage& Picture::Image() const { return d_->image; }
void Picture::SetImage(const QImage& image) { d_->image = image; }
int64_t Picture::AllocationLimitPixels() { return 16384LL * 16384LL; }
Picture::Stats& Picture::Counters() {
    static Stats s;
    return s;
}

static Ref<Picture> FromImage(const QImage& img) {
    if (img.isNull()) return nullptr;
    auto p = std::make_shared<Picture>(1, 1);
    p->SetImage(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return p;
}

Ref<Picture> Picture::Open(const FolderItem& file) {
    QFileInfo fi(QString::fromStdString(file.NativePath()));
    if (!fi.isFile()) return nullptr;
    Counters().filesOpened++;
    QImageReader r(fi.absoluteFilePath());
    QImage img = r.read();
    if (!img.isNull()) Counters().fullDecodes++;
    return FromImage(img);
}
Ref<Picture> Picture::OpenVector(const FolderItem& file) { return Open(file); }

Ref<Picture> Picture::OpenBundle(std::string_view name) {
    EnsureApplicationObject();
    QDir res(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"));
    QString n = QString::fromUtf8(name.data(), qsizetype(name.size()));
    QString path = res.filePath(n);
    if (!QFileInfo(path).isFile()) path = res.filePath(n + QStringLiteral(".png"));
    if (!QFileInfo(path).isFile()) return nullptr;
    return Open(FolderItem(path.toStdString()));
}

QImage ToQImage(const Picture& p) { return p.Image(); }

void Graphics::DrawPicture(const Picture& p, int64_t x, int64_t y) {
    QImage& img = target_.d_->image;
    QPainter painter(&img);
    painter.drawImage(QPointF(double(x), double(y)), p.Image());
}

void Graphics::DrawPicture(const Picture& p, int64_t dx, int64_t dy, int64_t dw, int64_t dh, int64_t sx, int64_t sy,
                           int64_t sw, int64_t sh) {
    QImage& img = target_.d_->image;
    QPainter painter(&img);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(double(dx), double(dy), double(dw), double(dh)), p.Image(),
                      QRectF(double(sx), double(sy), double(sw), double(sh)));
}

intptr_t Graphics::Handle(int64_t) { return reinterpret_cast<intptr_t>(&target_.d_->image); }

} // namespace tk
