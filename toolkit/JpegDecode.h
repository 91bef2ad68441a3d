// JPEG decoded with libjpeg directly, so that what the decoder reports is
// heard: Qt's reader pads data that end early with grey and calls that a
// picture. Settings are those of Qt's reader, so the pixels are its pixels.
#pragma once

#include <QByteArrayView>
#include <QSize>

class QImage;

namespace tk::jpeg {

enum class Outcome {
    Decoded,
    Unsupported, // colour spaces left to Qt's reader (CMYK, YCCK)
    Corrupt,     // the data end early or are damaged
};

// Decodes a JPEG in memory to RGB32: at full size, or when `size` is valid and
// smaller, scaled in the DCT by 1/2, 1/4 or 1/8 to no less than `size` (the
// caller scales the rest), as Qt's reader does. Rows go into a buffer that
// grows as they come, so a header that claims more than the data hold never
// costs a picture of the size it claims.
Outcome Decode(QByteArrayView bytes, QSize size, QImage& out);

} // namespace tk::jpeg
