// PNG files read a piece at a time: a structure check that reads chunk headers
// only, and a decode straight to a smaller size that holds one row of the file,
// so that previewing a large PNG never holds its full pixels.
#pragma once

#include <QByteArrayView>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <functional>

class QImage;

namespace tk::png {

// Fills buf with exactly n bytes from offset; false when they are not there.
using ReadAt = std::function<bool(int64_t offset, void* buf, size_t n)>;

// True when the `size` bytes hold a PNG signature and chunks, each within
// them, from IHDR to IEND; `pixels` gets IHDR's size.
bool ChunksComplete(const ReadAt& read, int64_t size, QSize* pixels);

// The encoded file: `bytes` in memory, or when fd >= 0 an open file read from
// where it stands.
struct Input {
    QByteArrayView bytes;
    int fd = -1;
};

// Decodes a PNG of `expected` pixels straight to `size`, each target pixel the
// average of the area it covers (premultiplied, as a smooth downscale gives).
// RGB32, or ARGB32_Premultiplied when the file has transparency. False for
// what this way cannot do, or not at this size: interlaced files, which
// deliver their rows in passes, and a target larger than the picture on
// either side; and for data that does not decode.
bool DecodeScaled(const Input& in, QSize expected, QSize size, QImage& out);

} // namespace tk::png
