// A small real PNG in memory, for fixtures written as bytes (a file name that
// is not UTF-8 cannot go through QString).
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

inline QByteArray PngBytes(int width = 4, int height = 3, QColor colour = Qt::darkCyan) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
