// libpng row by row. libpng reports errors by longjmp: the functions that call
// into it (ReadHeader, ReadRows and the read callback) keep only trivially
// destructible locals, and everything that owns memory lives in their callers.
#include "PngStream.h"

#include <QImage>
#include <QLoggingCategory>

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcPng, "toolkit.picture.png", QtWarningMsg)

namespace tk {

// ---------------------------------------------------------------- area averaging

// Exact area weights in integers: along a row a source pixel is `dw` units wide
// and a target pixel `sw` units, so every overlap is a whole number of units
// (and down the picture likewise with dh and sh).
BoxScaler::BoxScaler(QSize source, QImage& out)
    : sw_(source.width()), sh_(source.height()), dw_(out.width()), dh_(out.height()), row_(size_t(sw_) * 4 + 4),
      line_(size_t(dw_) * 4), acc_(size_t(dw_) * 4), scale_(1.0 / (double(sw_) * double(sh_))), out_(out) {
    spans_.reserve(size_t(dw_));
    for (int64_t x = 0; x < dw_; ++x) {
        const int64_t from = x * sw_, to = from + sw_;
        const int64_t first = from / dw_, last = (to - 1) / dw_;
        Span s{uint32_t(first), 0, uint32_t(to - from), 0};
        if (last > first) {
            s.inner = uint32_t(last - first - 1);
            s.lead = uint32_t((first + 1) * dw_ - from);
            s.tail = uint32_t(to - last * dw_);
        } // else the tail reads the padding after the row, with weight 0
        spans_.push_back(s);
    }
}

void BoxScaler::AddRow(bool premultiply) {
    if (premultiply) Premultiply();
    Horizontal();
    // A source row is dh units tall and a target row sh: the row lies in
    // one target row or straddles two.
    int64_t left = dh_;
    while (left > 0) {
        const int64_t take = std::min(left, sh_ - filled_);
        const auto w = uint64_t(take);
        for (size_t i = 0; i < acc_.size(); ++i) acc_[i] += line_[i] * w;
        filled_ += take;
        left -= take;
        if (filled_ == sh_) Emit();
    }
}

void BoxScaler::Premultiply() {
    uint8_t* p = row_.data();
    for (int64_t x = 0; x < sw_; ++x, p += 4) {
        const uint32_t a = p[3];
        for (int c = 0; c < 3; ++c) {
            const uint32_t t = p[c] * a;
            p[c] = uint8_t((t + (t >> 8) + 0x80) >> 8); // c * a / 255, rounded, as qPremultiply
        }
    }
}

// Each sum is at most 255 * sw: the weights of one target pixel add up to sw.
void BoxScaler::Horizontal() {
    const uint8_t* row = row_.data();
    uint32_t* out = line_.data();
    const auto whole = uint32_t(dw_);
    for (const Span& s : spans_) {
        const uint8_t* p = row + size_t(s.first) * 4;
        uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        const uint8_t* q = p + 4;
        for (uint32_t k = 0; k < s.inner; ++k, q += 4) {
            s0 += q[0];
            s1 += q[1];
            s2 += q[2];
            s3 += q[3];
        }
        out[0] = p[0] * s.lead + s0 * whole + q[0] * s.tail;
        out[1] = p[1] * s.lead + s1 * whole + q[1] * s.tail;
        out[2] = p[2] * s.lead + s2 * whole + q[2] * s.tail;
        out[3] = p[3] * s.lead + s3 * whole + q[3] * s.tail;
        out += 4;
    }
}

void BoxScaler::Emit() {
    auto* px = reinterpret_cast<QRgb*>(out_.scanLine(y_++));
    const uint64_t* a = acc_.data();
    for (int64_t x = 0; x < dw_; ++x, a += 4) px[x] = qRgba(Round(a[0]), Round(a[1]), Round(a[2]), Round(a[3]));
    std::fill(acc_.begin(), acc_.end(), 0);
    filled_ = 0;
}

} // namespace tk

namespace tk::png {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// ---------------------------------------------------------------- input for libpng

struct Source {
    const uint8_t* data = nullptr; // memory
    size_t size = 0, pos = 0;
    int fd = -1; // file, through a buffer of ours
    uint8_t* buffer = nullptr;
    size_t capacity = 0, start = 0, end = 0;

    bool Read(uint8_t* out, size_t n) {
        if (fd < 0) {
            if (n > size - pos) return false;
            std::memcpy(out, data + pos, n);
            pos += n;
            return true;
        }
        while (n > 0) {
            if (start == end) {
                const ssize_t got = ::read(fd, buffer, capacity);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return false;
                start = 0;
                end = size_t(got);
            }
            const size_t take = std::min(n, end - start);
            std::memcpy(out, buffer + start, take);
            start += take;
            out += take;
            n -= take;
        }
        return true;
    }
};

void ReadData(png_structp png, png_bytep out, size_t n) {
    if (!static_cast<Source*>(png_get_io_ptr(png))->Read(out, n)) png_error(png, "data ends early");
}

void Log(const char* what, png_const_charp message) { qCDebug(lcPng) << what << message; }
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    Log("error:", message);
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp message) { Log("warning:", message); }

// ---------------------------------------------------------------- libpng calls

struct Header {
    uint32_t width = 0, height = 0;
    bool interlaced = false, alpha = false, rgba8 = false;
};

// Reads the header and, for a file read row by row, asks for 8-bit RGBA rows.
bool ReadHeader(png_structp png, png_infop info, Header& h) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    h.width = png_get_image_width(png, info);
    h.height = png_get_image_height(png, info);
    h.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    if (h.interlaced) return true;
    h.alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png); // palette and low bit depths to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!h.alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    h.rgba8 = png_get_channels(png, info) == 4 && png_get_bit_depth(png, info) == 8 &&
              png_get_rowbytes(png, info) == size_t(h.width) * 4;
    return true;
}

bool ReadRows(png_structp png, BoxScaler& box, uint32_t rows, bool premultiply) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (uint32_t y = 0; y < rows; ++y) {
        png_read_row(png, box.Row(), nullptr);
        box.AddRow(premultiply);
    }
    return true;
}

} // namespace

bool ChunksComplete(const ReadAt& read, int64_t size, QSize* pixels) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t b[26];
    if (size < 8 + 12 + 13 || !read(0, b, 26) || std::memcmp(b, kSignature, 8) != 0) return false;
    if (BigEndian32(b + 8) != 13 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    const uint32_t width = BigEndian32(b + 16), height = BigEndian32(b + 20);
    *pixels = QSize(int(std::min<uint32_t>(width, INT_MAX)), int(std::min<uint32_t>(height, INT_MAX)));
    const uint64_t depth = b[24];
    int channels = 0;
    switch (b[25]) {
    case 0: case 3: channels = 1; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return false;
    }
    uint64_t idat = 0;
    for (int64_t i = 8; i + 12 <= size;) {
        if (!read(i, b, 8)) return false;
        const int64_t length = BigEndian32(b);
        if (length > size - i - 12) return false;
        if (std::memcmp(b + 4, "IDAT", 4) == 0) idat += uint64_t(length);
        if (std::memcmp(b + 4, "IEND", 4) == 0) {
            // Deflate expands at most 1032 times: image data too short for the
            // pixels the header claims is refused before anything is decoded.
            const uint64_t pixelBytes = uint64_t(width) * height * depth * channels / 8;
            return idat * 1032 + 1032 * 16 >= pixelBytes;
        }
        i += 12 + length;
    }
    return false;
}

bool DecodeScaled(const Input& in, QSize expected, QSize size, QImage& out, bool* corrupt) {
    if (corrupt) *corrupt = false;
    if (size.isEmpty() || size.width() > expected.width() || size.height() > expected.height()) return false;
    std::vector<uint8_t> buffer(in.fd >= 0 ? 256 << 10 : 0);
    Source source;
    source.data = reinterpret_cast<const uint8_t*>(in.bytes.data());
    source.size = size_t(in.bytes.size());
    source.fd = in.fd;
    source.buffer = buffer.data();
    source.capacity = buffer.size();

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    bool ok = info != nullptr;
    bool badData = false;
    if (ok) {
        png_set_read_fn(png, &source, ReadData);
        Header h;
        badData = !ReadHeader(png, info, h);
        ok = !badData && !h.interlaced && h.rgba8 && h.width == uint32_t(expected.width()) &&
             h.height == uint32_t(expected.height());
        if (ok) {
            QImage image(size, h.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            ok = !image.isNull();
            if (ok) {
                BoxScaler box(expected, image);
                ok = ReadRows(png, box, h.height, h.alpha);
                badData = !ok;
            }
            if (ok) out = std::move(image);
        }
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (corrupt) *corrupt = badData;
    return ok;
}

} // namespace tk::png
