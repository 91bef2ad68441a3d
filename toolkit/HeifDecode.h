// HEIC decoded from the codec's own YCbCr planes: libheif's RGBA conversion
// would hold a second full-size copy of the picture, which a preview does not need.
#pragma once

#include <QByteArray>
#include <QSize>

class QImage;
struct heif_image_handle;

namespace tk::heif {

// Decodes the primary image `handle` of the HEIF file `bytes` to RGB32: at
// `size` (each pixel the area average of what it covers) when that is no
// larger than the picture, otherwise at full size. Only 8-bit 4:2:0 HEVC
// without alpha in a BT.601, BT.709 or BT.2020 matrix goes this way, converted
// as libheif converts it; false for anything else and for data that does not
// decode, `out` untouched.
bool DecodeYCbCr(heif_image_handle* handle, const QByteArray& bytes, QSize size, QImage& out);

} // namespace tk::heif
