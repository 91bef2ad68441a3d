// PNG files read a piece at a time: a structure check that reads chunk headers
// only, and a decode straight to a smaller size that holds one row of the file,
// so that previewing a large PNG never holds its full pixels.
#pragma once

#include <QByteArrayView>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class QImage;

namespace tk {

// Shrinks a picture fed one row at a time, each target pixel the exact area
// average of what it covers (premultiplied 8-bit channels, as Qt's smooth scale
// averages them), so that no decoder needs its full pixels held. The target
// must be no larger than the source on either side. Shared by the PNG and HEIC
// decoders.
class BoxScaler {
public:
    BoxScaler(QSize source, QImage& out);

    // Where the next source row goes: RGBA, 8 bits a channel, source-width pixels.
    uint8_t* Row() { return row_.data(); }
    // Takes the row just written to Row(); rows with straight alpha are premultiplied first.
    void AddRow(bool premultiply);

private:
    struct Span {
        uint32_t first; // first source pixel, partly covered
        uint32_t inner; // whole source pixels after it
        uint32_t lead;  // weight of the first
        uint32_t tail;  // weight of the one after the whole ones
    };

    void Premultiply();
    void Horizontal();
    void Emit();
    int Round(uint64_t sum) const { return int(double(sum) * scale_ + 0.5); }

    const int64_t sw_, sh_, dw_, dh_;
    std::vector<Span> spans_;
    std::vector<uint8_t> row_; // padded by one pixel for the last span's tail
    std::vector<uint32_t> line_;
    std::vector<uint64_t> acc_;
    const double scale_;
    QImage& out_;
    int64_t filled_ = 0;
    int y_ = 0;
};

} // namespace tk

namespace tk::png {

// Fills buf with exactly n bytes from offset; false when they are not there.
using ReadAt = std::function<bool(int64_t offset, void* buf, size_t n)>;

// True when the `size` bytes hold a PNG signature and chunks, each within
// them, from IHDR to IEND, with image data enough for the pixels IHDR claims
// (deflate expands at most 1032 times); `pixels` gets IHDR's size.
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
// either side; and for data that does not decode, which sets *corrupt (when
// given): the data end early or are damaged, so no other way would do better.
bool DecodeScaled(const Input& in, QSize expected, QSize size, QImage& out, bool* corrupt = nullptr);

} // namespace tk::png
