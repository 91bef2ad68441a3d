/*
 * Decodes an 8-bit 4:2:0 HEIF image to its YCbCr planes with libheif and converts them to RGB
 * here, one row at a time, either straight into the result or through a box scaler. DecodeYCbCr
 * checks the handle and the file's boxes before the costly decode, then checks the planes it got
 * before reading them. Whatever does not fit returns false and leaves the output image untouched.
 */
#include "HeifDecode.h"

#include "PngStream.h"

#include <QImage>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace tk::heif {

namespace {

// The bytes are widened before shifting, since a top byte of 0x80 or more would overflow a signed
// int. 00 00 01 0C gives 268.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// libheif 1.15 cannot say which chroma format a stream is in, and asked for
// 4:2:0 it would quietly subsample a 4:4:4 one. The HEVC configuration boxes
// (hvcC, inside the top-level meta box) say it: every one must be 8-bit 4:2:0.
bool AllStreams420x8(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
    const uint64_t n = uint64_t(bytes.size());
    uint64_t meta = 0, metaEnd = 0;
    // Each accepted size is at most n - i, so i never passes n and the unsigned subtraction cannot
    // wrap.
    for (uint64_t i = 0; n - i >= 8;) {
        uint64_t size = BigEndian32(d + i);
        // A size of 1 means that a 64-bit size follows the type, and 0 means that the box runs to
        // the end. A 1 without room for the long size stays 1 and is refused below.
        if (size == 1 && n - i >= 16) size = uint64_t(BigEndian32(d + i + 8)) << 32 | BigEndian32(d + i + 12);
        if (size == 0) size = n - i;
        if (size < 8 || size > n - i) return false;
        if (std::memcmp(d + i + 4, "meta", 4) == 0) {
            meta = i;
            metaEnd = i + size;
            break;
        }
        i += size;
    }
    if (metaEnd == 0) return false;
    int found = 0;
    // Searches byte by byte instead of walking the nested boxes. The bound leaves room for the
    // 8-byte header and the 23 fixed bytes of hvcC, so the reads below stay inside meta.
    for (uint64_t i = meta + 8; i + 8 + 23 <= metaEnd; ++i) {
        if (std::memcmp(d + i + 4, "hvcC", 4) != 0) continue;
        const uint64_t size = BigEndian32(d + i);
        // The four letters may occur by chance in other data; a match with an impossible size is
        // passed over.
        if (size < 8 + 23 || size > metaEnd - i) continue;
        const uint8_t* c = d + i + 8;
        // The low bits hold the chroma format (1 is 4:2:0) and the depths less 8: bytes FD F8 F8
        // give 1, 8 and 8.
        const int chroma = c[16] & 3, lumaBits = (c[17] & 7) + 8, chromaBits = (c[18] & 7) + 8;
        // Boxes are not matched to the image being decoded, so a single unsuitable stream refuses
        // the whole file.
        if (chroma != 1 || lumaBits != 8 || chromaBits != 8) return false;
        ++found;
    }
    return found > 0;
}

struct Matrix {
    double kr = 0.299, kb = 0.114; // BT.601, libheif's choice when the file names none
    bool fullRange = true;
};

// False for matrices libheif converts some other way (identity, YCgCo, derived ones).
bool ReadMatrix(const heif_color_profile_nclx* nclx, Matrix& m) {
    // Without a profile the defaults in m stand, and that counts as success.
    if (!nclx) return true;
    switch (nclx->matrix_coefficients) {
    case heif_matrix_coefficients_ITU_R_BT_709_5: m.kr = 0.2126, m.kb = 0.0722; break;
    case heif_matrix_coefficients_unspecified:
    case heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G:
    case heif_matrix_coefficients_ITU_R_BT_601_6: m.kr = 0.299, m.kb = 0.114; break;
    case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance: m.kr = 0.2627, m.kb = 0.0593; break;
    default: return false;
    }
    m.fullRange = nclx->full_range_flag != 0;
    return true;
}

struct NclxFree {
    void operator()(heif_color_profile_nclx* p) const { heif_nclx_color_profile_free(p); }
};
using NclxPtr = std::unique_ptr<heif_color_profile_nclx, NclxFree>;

// The caller owns the profile. Failure gives null, which ReadMatrix takes as no profile.
NclxPtr ImageNclx(const heif_image* img) {
    heif_color_profile_nclx* p = nullptr;
    if (heif_image_get_nclx_color_profile(img, &p).code != heif_error_Ok) return {};
    return NclxPtr(p);
}

// YCbCr to RGB in 16.16 fixed point through tables, chroma taken from the
// nearest sample as libheif does.
class Converter {
public:
    explicit Converter(const Matrix& m) {
        const double kg = 1 - m.kr - m.kb;
        // Limited range is stretched to 0..255: luma 235 becomes (235 - 16) * 255 / 219 = 255.
        // Chroma spans 224 steps around 128.
        const double ys = m.fullRange ? 1 : 255.0 / 219, yo = m.fullRange ? 0 : 16;
        const double cs = m.fullRange ? 1 : 255.0 / 224;
        auto fixed = [](double v) { return int32_t(std::lround(v * 65536)); };
        for (int v = 0; v < 256; ++v) {
            const double c = (v - 128) * cs;
            // The half is added to luma alone because each of the three sums contains luma exactly
            // once.
            y_[v] = fixed((v - yo) * ys) + 32768; // rounds the sums
            rCr_[v] = fixed(2 * (1 - m.kr) * c);
            gCr_[v] = fixed(-2 * (1 - m.kr) * m.kr / kg * c);
            gCb_[v] = fixed(-2 * (1 - m.kb) * m.kb / kg * c);
            bCb_[v] = fixed(2 * (1 - m.kb) * c);
        }
    }

    // One row of `width` pixels into 8-bit R, G, B, A (alpha opaque) or, when
    // `argb`, into QRgb words.
    template <bool argb>
    void Row(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width, void* out) const {
        auto* rgba = static_cast<uint8_t*>(out);
        auto* words = static_cast<uint32_t*>(out);
        for (int x = 0; x < width; ++x) {
            // Two neighbouring pixels share a chroma sample. With full-range BT.601, Y 100, Cb 128
            // and Cr 228 give R 240, G 29 and B 100.
            const int l = y_[y[x]], u = cb[x >> 1], v = cr[x >> 1];
            const uint32_t r = Clamp(l + rCr_[v]), g = Clamp(l + gCr_[v] + gCb_[u]), b = Clamp(l + bCb_[u]);
            if constexpr (argb) {
                words[x] = 0xFF000000u | r << 16 | g << 8 | b;
            } else {
                rgba[4 * x] = uint8_t(r);
                rgba[4 * x + 1] = uint8_t(g);
                rgba[4 * x + 2] = uint8_t(b);
                rgba[4 * x + 3] = 0xFF;
            }
        }
    }

private:
    // Clamping is needed because valid YCbCr triples can fall outside RGB; a negative sum stays
    // negative after the shift and becomes 0.
    static uint32_t Clamp(int32_t v) { return uint32_t(std::clamp(v >> 16, 0, 255)); }
    int32_t y_[256], rCr_[256], gCr_[256], gCb_[256], bCb_[256];
};

struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

} // namespace

// A size that is empty or larger than the image in either direction is ignored, and the result
// then has the image's full size.
bool DecodeYCbCr(heif_image_handle* handle, const QByteArray& bytes, QSize size, QImage& out) {
    const QSize pixels(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    Matrix matrix;
    // Images with alpha are refused because the conversion writes opaque pixels only. The box scan
    // comes last, after the cheaper handle queries.
    if (pixels.isEmpty() || heif_image_handle_has_alpha_channel(handle) ||
        heif_image_handle_get_luma_bits_per_pixel(handle) != 8 ||
        heif_image_handle_get_chroma_bits_per_pixel(handle) != 8 || !AllStreams420x8(bytes))
        return false;

    heif_image* decoded = nullptr;
    if (heif_decode_image(handle, &decoded, heif_colorspace_YCbCr, heif_chroma_420, nullptr).code != heif_error_Ok ||
        !decoded)
        return false;
    // Takes ownership at once, so that every return below releases the image.
    const std::unique_ptr<heif_image, ImageRelease> img(decoded);
    if (heif_image_get_colorspace(decoded) != heif_colorspace_YCbCr ||
        heif_image_get_chroma_format(decoded) != heif_chroma_420)
        return false;
    // libheif converts by the decoded image's profile, not the file's colr box:
    // 1.15 hands the box on to RGBA output only, so with none here it uses its default.
    if (!ReadMatrix(ImageNclx(decoded).get(), matrix)) return false;

    // Chroma sizes round up: a width of 5 needs 3 samples, as pixel 4 reads sample 2.
    const int w = pixels.width(), h = pixels.height(), cw = (w + 1) / 2, ch = (h + 1) / 2;
    int strides[3] = {};
    const uint8_t* planes[3] = {};
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int i = 0; i < 3; ++i) {
        // The conversion reads full rows by the handle's dimensions, so a plane of another size or
        // a shorter stride would be read out of bounds or misaligned.
        planes[i] = heif_image_get_plane_readonly(decoded, channels[i], &strides[i]);
        const int pw = i ? cw : w, ph = i ? ch : h;
        if (!planes[i] || heif_image_get_bits_per_pixel_range(decoded, channels[i]) != 8 ||
            heif_image_get_width(decoded, channels[i]) != pw || heif_image_get_height(decoded, channels[i]) != ph ||
            strides[i] < pw)
            return false;
    }
    // Luma rows 0 and 1 both use chroma row 0. The offset is computed in size_t so that large
    // images do not overflow int.
    auto line = [&](int i, int y) { return planes[i] + size_t(strides[i]) * size_t(i ? y >> 1 : y); };

    const Converter convert(matrix);
    const bool scaled = size.isValid() && !size.isEmpty() && size.width() <= w && size.height() <= h;
    QImage image(scaled ? size : pixels, QImage::Format_RGB32);
    if (image.isNull()) return false;
    if (scaled) {
        BoxScaler box(pixels, image);
        for (int y = 0; y < h; ++y) {
            // Fills the scaler's row buffer, which must be complete before AddRow takes it; source
            // rows go in from top to bottom.
            convert.Row<false>(line(0, y), line(1, y), line(2, y), w, box.Row());
            box.AddRow(false);
        }
    } else {
        for (int y = 0; y < h; ++y) convert.Row<true>(line(0, y), line(1, y), line(2, y), w, image.scanLine(y));
    }
    out = std::move(image);
    return true;
}

} // namespace tk::heif
