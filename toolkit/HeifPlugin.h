// HEIC through libheif, in the plug-in libToolkitHeif.so: loaded at the first
// HEIF file, so that start-up maps neither libheif nor its codecs.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace tk::heif {

struct Api {
    // The primary image's size; an invalid size when libheif cannot read the
    // file. libheif refuses a side at or above `sideLimit` before it allocates.
    QSize (*PrimarySize)(const QByteArray& bytes, int sideLimit);
    // The primary image, straight at `scaledTo` where that is valid and smaller
    // (see DecodeYCbCr), else at full size; null when it does not decode.
    QImage (*Decode)(const QByteArray& bytes, int sideLimit, QSize scaledTo);
};

// The plug-in's functions; null when libToolkitHeif.so is missing.
const Api* Plugin();

} // namespace tk::heif
