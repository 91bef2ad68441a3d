#include "MouseCursor.h"

#include "Picture.h"
#include "QtAccess.h"

#include "CursorTheme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace tk {

MouseCursor::MouseCursor(Ref<class Picture> picture, int64_t hotX, int64_t hotY)
    : picture_(std::move(picture)), hotX_(hotX), hotY_(hotY) {}

namespace {

const char* const kBuiltInCursors[] = {
    "ArrowAllDirections", "ArrowEastWest", "ArrowNortheastSouthwest", "ArrowNorthSouth", "ArrowNorthwestSoutheast",
    "Copy", "FingerPointer", "HandClosed", "HandOpen", "IBeam", "InvisibleCursor", "MagnifyLarger",
    "MagnifySmaller", "SplitterEastWest", "SplitterNorthSouth", "StandardPointer", "Wait",
};

// Drawn when the cursor theme has none: a magnifying glass with a plus or a minus.
QCursor DrawnMagnifier(bool larger) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (larger) p.drawLine(QPointF(12, 8), QPointF(12, 16));
    p.end();
    return QCursor(pm, 12, 12);
}

// Qt has no shape for a magnifier; the desktop's X cursor theme names them
// zoom-in and zoom-out.
QCursor MagnifierCursor(bool larger) {
    QImage image;
    int hotX = 0, hotY = 0;
    if (LoadThemeCursor(larger ? "zoom-in" : "zoom-out", image, hotX, hotY)) return QCursor(QPixmap::fromImage(image), hotX, hotY);
    return DrawnMagnifier(larger);
}
} // namespace

QCursor ToQCursor(const MouseCursor& c) {
    static const std::pair<const char*, Qt::CursorShape> shapes[] = {
        {"ArrowAllDirections", Qt::SizeAllCursor},
        {"ArrowEastWest", Qt::SizeHorCursor},
        {"ArrowNortheastSouthwest", Qt::SizeBDiagCursor},
        {"ArrowNorthSouth", Qt::SizeVerCursor},
        {"ArrowNorthwestSoutheast", Qt::SizeFDiagCursor},
        {"Copy", Qt::DragCopyCursor},
        {"FingerPointer", Qt::PointingHandCursor},
        {"HandClosed", Qt::ClosedHandCursor},
        {"HandOpen", Qt::OpenHandCursor},
        {"IBeam", Qt::IBeamCursor},
        {"InvisibleCursor", Qt::BlankCursor},
        {"SplitterEastWest", Qt::SplitHCursor},
        {"SplitterNorthSouth", Qt::SplitVCursor},
        {"StandardPointer", Qt::ArrowCursor},
        {"Wait", Qt::WaitCursor},
    };
    const std::string& name = c.BuiltInName();
    if (name == "MagnifyLarger") return MagnifierCursor(true);
    if (name == "MagnifySmaller") return MagnifierCursor(false);
    for (const auto& [n, shape] : shapes)
        if (name == n) return QCursor(shape);
    if (c.Picture()) {
        QPixmap pixmap = QPixmap::fromImage(c.Picture()->Image());
        // The hot spot is in the picture's points. Qt's X11 platform hands it to
        // the server as it stands, in the pixels of an image that on a high
        // resolution screen is the @2x one.
        const qreal scale = QGuiApplication::platformName() == QLatin1String("xcb") ? pixmap.devicePixelRatio() : 1.0;
        return QCursor(pixmap, int(std::lround(double(c.HotX()) * scale)), int(std::lround(double(c.HotY()) * scale)));
    }
    return QCursor(Qt::ArrowCursor);
}

Ref<MouseCursor> MouseCursor::BuiltIn(std::string_view name) {
    static std::map<std::string, Ref<MouseCursor>> made;
    for (const char* n : kBuiltInCursors) {
        if (!TextEquals(name, n)) continue;
        Ref<MouseCursor>& c = made[n];
        if (!c) {
            c = Ref<MouseCursor>(new MouseCursor());
            c->builtIn_ = n;
        }
        return c;
    }
    return nullptr;
}

} // namespace tk
