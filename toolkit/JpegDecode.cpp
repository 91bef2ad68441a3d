// libjpeg reports errors by longjmp and warnings through emit_message: the
// functions that call into it keep only trivially destructible locals, and what
// owns memory lives in their caller's Decoding.
#include "JpegDecode.h"

#include <QImage>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

namespace tk::jpeg {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Warnings that say the data ended early or are damaged end the decode; the
// others (an unknown JFIF revision, stray bytes between segments) are what
// Qt's reader shows pictures through.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        OnError(cinfo);
    default:
        break;
    }
}

struct Decoding {
    jpeg_decompress_struct cinfo {};
    ErrorManager error {};
    uint8_t* rows = nullptr; // malloc'd, grown with realloc
    size_t capacity = 0;     // rows it has room for
    size_t stride = 0;
    bool unsupported = false;

    ~Decoding() {
        jpeg_destroy_decompress(&cinfo);
        std::free(rows);
    }
};

// Qt's choice of DCT scale for a requested size.
unsigned ScaleDenominator(unsigned width, unsigned height, QSize size) {
    if (!size.isValid() || size.isEmpty() || (width == unsigned(size.width()) && height == unsigned(size.height())))
        return 1;
    const unsigned d = std::min(width / unsigned(size.width()), height / unsigned(size.height()));
    return d < 2 ? 1 : d < 4 ? 2 : d < 8 ? 4 : 8;
}

bool Start(Decoding& d, QByteArrayView bytes, QSize size) {
    if (setjmp(d.error.jump)) return false;
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.cinfo, TRUE);
    if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK) {
        d.unsupported = true;
        return false;
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    d.cinfo.out_color_space = JCS_EXT_BGRX; // QRgb words in memory
#else
    d.cinfo.out_color_space = JCS_EXT_XRGB;
#endif
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = ScaleDenominator(d.cinfo.image_width, d.cinfo.image_height, size);
    jpeg_start_decompress(&d.cinfo);
    return d.cinfo.output_components == 4;
}

bool ReadRows(Decoding& d) {
    if (setjmp(d.error.jump)) return false;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        if (d.cinfo.output_scanline == d.capacity) {
            const size_t more = std::min<size_t>(d.cinfo.output_height, std::max<size_t>(64, d.capacity * 2));
            auto* grown = static_cast<uint8_t*>(std::realloc(d.rows, more * d.stride));
            if (!grown) return false;
            d.rows = grown;
            d.capacity = more;
        }
        JSAMPROW row = d.rows + d.cinfo.output_scanline * d.stride;
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

} // namespace

Outcome Decode(QByteArrayView bytes, QSize size, QImage& out) {
    Decoding d;
    d.cinfo.err = jpeg_std_error(&d.error.base);
    d.error.base.error_exit = OnError;
    d.error.base.emit_message = OnMessage;
    jpeg_create_decompress(&d.cinfo);
    if (!Start(d, bytes, size)) return d.unsupported ? Outcome::Unsupported : Outcome::Corrupt;
    d.stride = size_t(d.cinfo.output_width) * 4;
    if (!ReadRows(d)) return Outcome::Corrupt;
    const int w = int(d.cinfo.output_width), h = int(d.cinfo.output_height);
    uint8_t* rows = d.rows;
    d.rows = nullptr;
    out = QImage(rows, w, h, qsizetype(d.stride), QImage::Format_RGB32, [](void* p) { std::free(p); }, rows);
    return Outcome::Decoded;
}

} // namespace tk::jpeg
