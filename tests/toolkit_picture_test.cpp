// The picture pipeline: opening files safely, HEIC through libheif, decoding
// on demand (one decode per preview), PNG previews a row at a time, and bundle
// pictures at 1x and 2x.
#include "toolkit/Application.h"
#include "toolkit/FolderItem.h"
#include "toolkit/HeifDecode.h"
#include "toolkit/Picture.h"
#include "toolkit/PngStream.h"
#include "toolkit/QtAccess.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using tk::Picture;

namespace {

// Distinct colours in the four quadrants: a wrong offset, flip, scale or channel
// order shows in at least one of them.
const QColor kQuadrant[4] = {QColor(220, 30, 30), QColor(30, 200, 60), QColor(40, 60, 220), QColor(240, 220, 40)};

QImage Quadrants(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, kQuadrant[0]);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, kQuadrant[1]);
    p.fillRect(0, h / 2, w / 2, h - h / 2, kQuadrant[2]);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, kQuadrant[3]);
    return image;
}

::testing::AssertionResult Near(QColor got, QColor want, int tolerance) {
    if (std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
        std::abs(got.blue() - want.blue()) <= tolerance && got.alpha() == 255)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.name(QColor::HexArgb).toStdString() << ", want "
                                         << want.name().toStdString();
}

// Samples the middle of each quadrant.
void ExpectQuadrants(const QImage& image, int tolerance) {
    ASSERT_FALSE(image.isNull());
    const int w = image.width(), h = image.height();
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(Near(image.pixelColor(centres[q]), kQuadrant[q], tolerance)) << "quadrant " << q;
}

QByteArray Encode(const QImage& image, const char* format, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

bool HaveHevcEncoder() { return heif_have_encoder_for_format(heif_compression_HEVC) != 0; }

heif_error AppendBytes(heif_context*, const void* data, size_t size, void* out) {
    static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

struct HeicOptions {
    bool alpha = false;           // keep the picture's transparency
    const char* chroma = nullptr; // "420", "444"; the encoder's default otherwise
    int matrix = -1;              // an nclx profile with these matrix coefficients; none otherwise
    bool fullRange = true;
};

QByteArray EncodeHeic(const QImage& source, HeicOptions o = {}) {
    const bool alpha = o.alpha;
    const QImage rgb = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    QByteArray out;
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 90);
        if (o.chroma) EXPECT_EQ(heif_encoder_set_parameter_string(encoder, "chroma", o.chroma).code, heif_error_Ok);
        heif_image* img = nullptr;
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &img);
        heif_image_add_plane(img, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width() * (alpha ? 4 : 3)));
        heif_encoding_options* options = heif_encoding_options_alloc();
        heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
        if (o.matrix >= 0) {
            // Both are needed for libheif to convert by the profile and store it.
            heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(o.matrix));
            nclx->full_range_flag = o.fullRange;
            heif_image_set_nclx_color_profile(img, nclx);
            options->output_nclx_profile = nclx;
            options->macOS_compatibility_workaround_no_nclx_profile = 0;
        }
        const bool encoded = heif_context_encode_image(ctx, img, encoder, options, nullptr).code == heif_error_Ok;
        heif_nclx_color_profile_free(nclx);
        heif_encoding_options_free(options);
        if (encoded) {
            heif_writer writer{1, AppendBytes};
            heif_context_write(ctx, &writer, &out);
        }
        heif_image_release(img);
        heif_encoder_release(encoder);
    }
    heif_context_free(ctx);
    EXPECT_FALSE(out.isEmpty()) << "HEIC encoding failed";
    return out;
}

// libheif's own decode of the primary image to interleaved RGBA, and the
// primary image's handle for calling the YCbCr decoder directly.
struct Libheif {
    heif_context* ctx = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    explicit Libheif(const QByteArray& bytes) {
        if (heif_context_read_from_memory_without_copy(ctx, bytes.constData(), size_t(bytes.size()), nullptr).code ==
            heif_error_Ok)
            heif_context_get_primary_image_handle(ctx, &handle);
    }
    ~Libheif() {
        if (handle) heif_image_handle_release(handle);
        heif_context_free(ctx);
    }
    QImage Rgba() const {
        heif_image* img = nullptr;
        if (!handle || heif_decode_image(handle, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
                               .code != heif_error_Ok)
            return {};
        int stride = 0;
        const uint8_t* data = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
        const QImage image = QImage(data, heif_image_get_width(img, heif_channel_interleaved),
                                    heif_image_get_height(img, heif_channel_interleaved), stride,
                                    QImage::Format_RGBA8888)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        heif_image_release(img);
        return image;
    }
};

uint32_t Crc32(const char* data, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint8_t(data[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(QByteArray& b, qsizetype at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = char(v >> (8 * (bytes - 1 - i)));
}

// A real PNG whose IHDR claims another size, with the chunk's CRC made right
// so that only the size is wrong.
QByteArray PngClaiming(uint32_t w, uint32_t h) {
    QByteArray png = Encode(Quadrants(16, 16), "png");
    const qsizetype ihdr = png.indexOf("IHDR");
    PutBigEndian(png, ihdr + 4, w, 4);
    PutBigEndian(png, ihdr + 8, h, 4);
    PutBigEndian(png, ihdr + 17, Crc32(png.constData() + ihdr, 17), 4);
    return png;
}

// A PNG whose image data are `bytes` more zero bytes in another IDAT chunk:
// enough of them for the size a header claims, though they decode to nothing.
QByteArray WithImageData(QByteArray png, qsizetype bytes) {
    QByteArray chunk(4, '\0');
    PutBigEndian(chunk, 0, uint32_t(bytes), 4);
    chunk += "IDAT" + QByteArray(bytes, '\0');
    chunk += QByteArray(4, '\0');
    PutBigEndian(chunk, chunk.size() - 4, Crc32(chunk.constData() + 4, size_t(bytes) + 4), 4);
    png.insert(png.indexOf("IEND") - 4, chunk);
    return png;
}

// A real baseline JPEG whose frame header claims another size.
QByteArray JpegClaiming(uint16_t w, uint16_t h, const QImage& content = Quadrants(16, 16)) {
    QByteArray jpeg = Encode(content, "jpeg");
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    PutBigEndian(jpeg, sof + 5, h, 2);
    PutBigEndian(jpeg, sof + 7, w, 2);
    return jpeg;
}

// A HEIC whose image-size property claims another size.
QByteArray HeicClaiming(const QByteArray& heic, uint32_t w, uint32_t h) {
    QByteArray b = heic;
    const qsizetype ispe = b.indexOf("ispe");
    PutBigEndian(b, ispe + 8, w, 4);
    PutBigEndian(b, ispe + 12, h, 4);
    return b;
}

// Enough detail that the files are not trivially small.
QImage Detailed(int w, int h) {
    QImage image = Quadrants(w, h);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; x += 3) line[x] ^= rng.generate() & 0x0F0F0F;
    }
    return image;
}

// Symmetric grain, so that each quadrant keeps its mean colour; enough of it
// that a 3000 x 2000 file is well past the size whose bytes are kept in memory.
QImage Grainy(QImage image, int amplitude, quint32 seed = 3) {
    image = image.convertToFormat(QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 r = rng.generate();
            auto grain = [&](int v, int shift) {
                return qBound(0, v + int((r >> shift) % amplitude) - amplitude / 2, 255);
            };
            line[x] = qRgb(grain(qRed(line[x]), 0), grain(qGreen(line[x]), 8), grain(qBlue(line[x]), 16));
        }
    }
    return image;
}

// Gradients, hard edges, grain and, for `alpha`, transparency that varies
// across the picture: a wrong weight, offset or premultiplication shows.
QImage Photo(int w, int h, bool alpha) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(20, 60, 140, alpha ? 40 : 255));
    sky.setColorAt(0.5, QColor(220, 140, 90));
    sky.setColorAt(1, QColor(30, 90, 40, alpha ? 0 : 255));
    p.fillRect(image.rect(), sky);
    QRandomGenerator rng(11);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        QColor c = QColor::fromRgb(rng.generate() | 0xFF000000u);
        if (alpha) c.setAlpha(int(rng.bounded(256)));
        p.setBrush(c);
        p.drawEllipse(QPoint(int(rng.bounded(w)), int(rng.bounded(h))), 5 + int(rng.bounded(w / 6)),
                      4 + int(rng.bounded(h / 6)));
    }
    p.end();
    const QImage grainy = Grainy(image, 12, 5);
    if (!alpha) return grainy;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, (grainy.pixel(x, y) & 0xFFFFFFu) | (image.pixel(x, y) & 0xFF000000u));
    return image;
}

// How far two pictures are apart, compared premultiplied: the worst channel's
// mean absolute difference and the largest difference anywhere.
struct Difference {
    double mean = 1e9;
    int max = 255;
};
Difference Compare(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return {};
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum[4] = {};
    Difference d{0, 0};
    for (int y = 0; y < pa.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(pa.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(pb.constScanLine(y));
        for (int x = 0; x < pa.width(); ++x)
            for (int c = 0; c < 4; ++c) {
                const int diff = std::abs(int((la[x] >> (8 * c)) & 0xFF) - int((lb[x] >> (8 * c)) & 0xFF));
                sum[c] += diff;
                d.max = std::max(d.max, diff);
            }
    }
    d.mean = *std::max_element(sum, sum + 4) / (double(pa.width()) * pa.height());
    return d;
}

// Qt's full decode, smoothly scaled. Palette files are made 32-bit first: Qt
// scales those by filtering, not by area, and aliases a large reduction.
QImage QtScaled(const QByteArray& png, QSize size) {
    QImage full = QImage::fromData(png, "png");
    EXPECT_FALSE(full.isNull());
    full.convertTo(full.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The exact area average, in doubles, of Qt's decode made premultiplied 8-bit.
QImage AreaAverage(const QByteArray& png, QSize to) {
    const QImage src = QImage::fromData(png, "png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double fx = double(src.width()) / to.width(), fy = double(src.height()) / to.height();
    QImage out(to, QImage::Format_ARGB32_Premultiplied);
    for (int ty = 0; ty < to.height(); ++ty)
        for (int tx = 0; tx < to.width(); ++tx) {
            const double x0 = tx * fx, x1 = x0 + fx, y0 = ty * fy, y1 = y0 + fy;
            double sum[4] = {};
            for (int y = int(y0); y < std::min(src.height(), int(std::ceil(y1))); ++y) {
                const double wy = std::min(y1, y + 1.0) - std::max(y0, double(y));
                const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
                for (int x = int(x0); x < std::min(src.width(), int(std::ceil(x1))); ++x) {
                    const double w = wy * (std::min(x1, x + 1.0) - std::max(x0, double(x)));
                    for (int c = 0; c < 4; ++c) sum[c] += w * double((line[x] >> (8 * c)) & 0xFF);
                }
            }
            QRgb v = 0;
            for (int c = 0; c < 4; ++c) v |= QRgb(std::lround(sum[c] / (fx * fy))) << (8 * c);
            out.setPixel(tx, ty, v);
        }
    return out;
}

void AppendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    QByteArray chunk = QByteArray(type, 4) + data;
    QByteArray length(4, 0), crc(4, 0);
    PutBigEndian(length, 0, uint32_t(data.size()), 4);
    PutBigEndian(crc, 0, Crc32(chunk.constData(), size_t(chunk.size())), 4);
    png += length + chunk + crc;
}

// Qt writes no interlaced PNGs: an 8-bit RGB one in Adam7's seven passes.
QByteArray InterlacedPng(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int w = image.width(), h = image.height();
    QByteArray ihdr(13, 0);
    PutBigEndian(ihdr, 0, uint32_t(w), 4);
    PutBigEndian(ihdr, 4, uint32_t(h), 4);
    ihdr[8] = 8;  // bits per channel
    ihdr[9] = 2;  // RGB
    ihdr[12] = 1; // Adam7
    struct Pass {
        int x0, y0, dx, dy;
    };
    const Pass passes[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray raw;
    for (const Pass& p : passes) {
        if (p.x0 >= w || p.y0 >= h) continue;
        for (int y = p.y0; y < h; y += p.dy) {
            raw += char(0); // no filter
            const uchar* line = image.constScanLine(y);
            for (int x = p.x0; x < w; x += p.dx) raw.append(reinterpret_cast<const char*>(line + 3 * x), 3);
        }
    }
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    AppendChunk(png, "IHDR", ihdr);
    AppendChunk(png, "IDAT", qCompress(raw, 1).mid(4)); // qCompress puts the length before the zlib stream
    AppendChunk(png, "IEND", {});
    return png;
}

// Past the size whose bytes a picture keeps in memory: this one is read again
// from its file when it is decoded.
const QByteArray& LargePng() {
    static const QByteArray png = Encode(Grainy(Quadrants(3000, 2000), 8), "png");
    return png;
}
constexpr qsizetype kKeptInMemoryUpTo = 4 << 20;

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        tk::EnsureApplicationObject();
        ASSERT_TRUE(dir_.isValid());
        Picture::Counters() = {};
    }

public:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    std::string Write(const QString& name, const QByteArray& bytes) const {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return Path(name).toStdString();
    }
    static int64_t Decodes() { return Picture::Counters().fullDecodes + Picture::Counters().scaledDecodes; }

protected:
    QTemporaryDir dir_;
};

// ---------------------------------------------------------------- bad input

TEST_F(PictureTest, BadFilesAreNilWithoutDecoding) {
    const QByteArray jpeg = Encode(Detailed(400, 300), "jpeg");
    const QByteArray png = Encode(Detailed(400, 300), "png");
    struct Case {
        const char* what;
        std::function<std::string(PictureTest&)> make;
    };
    const Case cases[] = {
        {"missing file", [](PictureTest& t) { return t.Path("none.jpg").toStdString(); }},
        {"folder named set.png",
         [](PictureTest& t) {
             QDir().mkpath(t.Path("set.png"));
             return t.Path("set.png").toStdString();
         }},
        {"zero bytes", [](PictureTest& t) { return t.Write("empty.jpg", {}); }},
        {"truncated JPEG", [&](PictureTest& t) { return t.Write("cut.jpg", jpeg.left(jpeg.size() * 6 / 10)); }},
        {"truncated PNG", [&](PictureTest& t) { return t.Write("cut.png", png.left(png.size() * 6 / 10)); }},
        {"truncated large PNG",
         [](PictureTest& t) { return t.Write("cut-large.png", LargePng().left(LargePng().size() * 6 / 10)); }},
        {"large PNG without IEND",
         [](PictureTest& t) { return t.Write("no-end.png", LargePng().left(LargePng().size() - 12)); }},
        {"garbage named .jpg",
         [](PictureTest& t) { return t.Write("garbage.jpg", QByteArray("no picture at all\n").repeated(200)); }},
        {"PNG claiming 100000x100000", [](PictureTest& t) { return t.Write("huge.png", PngClaiming(100000, 100000)); }},
        {"PNG claiming 8192x8192 over a few bytes of image data",
         [](PictureTest& t) { return t.Write("lying.png", PngClaiming(8192, 8192)); }},
        {"JPEG claiming 65000x65000", [](PictureTest& t) { return t.Write("huge.jpg", JpegClaiming(65000, 65000)); }},
        {"FIFO named .jpg",
         [](PictureTest& t) {
             const std::string path = t.Path("pipe.jpg").toStdString();
             EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
             return path;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture::Counters() = {};
        const tk::FolderItem file(c.make(*this));
        EXPECT_EQ(Picture::Open(file), nullptr);
        EXPECT_EQ(Picture::OpenVector(file), nullptr);
        EXPECT_EQ(Decodes(), 0);
    }
}

TEST_F(PictureTest, HeaderClaimsAreCheckedAgainstTheLimit) {
    EXPECT_GE(Picture::AllocationLimitPixels(), 6000 * 6000);
    // Just inside the limit opens (header only, nothing decoded); just past it does not.
    const auto side = int64_t(std::sqrt(double(Picture::AllocationLimitPixels())));
    // (With image data enough for that claim: deflate expands at most 1032 times.)
    const QByteArray claim = WithImageData(PngClaiming(uint32_t(side), uint32_t(side)), side * side * 3 / 1032);
    auto inside = Picture::Open(tk::FolderItem(Write("in.png", claim)));
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->Width(), side);
    const auto past = uint32_t(side + 1);
    EXPECT_EQ(Picture::Open(tk::FolderItem(Write("out.png", PngClaiming(uint32_t(side), past)))), nullptr);
    EXPECT_EQ(Picture::Open(tk::FolderItem(Write("long.png", PngClaiming(40000, 16)))), nullptr);
    EXPECT_EQ(Decodes(), 0);
}

TEST_F(PictureTest, LargeJpegWithinTheLimitOpensAndDecodes) {
    auto p = Picture::Open(tk::FolderItem(Write("big.jpg", Encode(Quadrants(6000, 6000), "jpeg", 80))));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Width(), 6000);
    EXPECT_EQ(p->Height(), 6000);
    const QImage& image = p->Image();
    EXPECT_EQ(image.size(), QSize(6000, 6000));
    ExpectQuadrants(image, 12);
}

// ---------------------------------------------------------------- HEIC

TEST_F(PictureTest, HeicOpensThroughLibheif) {
    if (!HaveHevcEncoder()) GTEST_SKIP() << "libheif has no HEVC encoder here";
    const QByteArray heic = EncodeHeic(Quadrants(96, 64));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool opens;
    };
    const Case cases[] = {
        {"photo.heic", heic, true},
        {"photo.heif", heic, true},
        {"by-content.jpg", heic, true},
        {"cut.heic", heic.left(heic.size() - 200), false},
        {"huge.heic", HeicClaiming(heic, 100000, 100000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture::Counters() = {};
        const tk::FolderItem file(Write(c.name, c.bytes));
        for (auto open : {&Picture::Open, &Picture::OpenVector}) {
            auto p = open(file);
            if (!c.opens) {
                EXPECT_EQ(p, nullptr);
                EXPECT_EQ(Decodes(), 0);
                continue;
            }
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->Width(), 96);
            EXPECT_EQ(p->Height(), 64);
            EXPECT_EQ(p->Image().size(), QSize(96, 64));
            ExpectQuadrants(p->Image(), 24);
        }
    }
}

// ---------------------------------------------------------------- decoding on demand

// What the program does to show a picture: a full-size copy kept for the Copy
// command and a scaled preview for the canvas.
struct Preview {
    Picture::Stats afterOpen, afterPreview;
    std::shared_ptr<Picture> copy;
    QImage shown;
};

Preview ShowLikeTheProgram(const tk::Ref<Picture>& p) {
    Preview r;
    r.afterOpen = Picture::Counters();
    r.copy = std::make_shared<Picture>(p->Width(), p->Height());
    r.copy->GetGraphics().DrawPicture(*p, 0, 0);
    auto preview = std::make_shared<Picture>(690, 400);
    preview->GetGraphics().DrawPicture(*p, 0, 0, 690, 400, 0, 0, p->Width(), p->Height());
    r.shown = tk::ToQImage(*preview);
    r.afterPreview = Picture::Counters();
    return r;
}

TEST_F(PictureTest, PreviewDecodesOnceAndTheCopyKeepsFullPixels) {
    struct Case {
        const char* name;
        std::function<QByteArray(const QImage&)> encode;
        int tolerance;
    };
    const Case cases[] = {
        {"wide.jpg", [](const QImage& i) { return Encode(i, "jpeg"); }, 12},
        {"wide.png", [](const QImage& i) { return Encode(i, "png"); }, 0},
        {"wide.heic", [](const QImage& i) { return HaveHevcEncoder() ? EncodeHeic(i) : QByteArray(); }, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.encode(Quadrants(2000, 1000));
        if (bytes.isEmpty()) continue; // no HEVC encoder
        Picture::Counters() = {};
        auto p = Picture::Open(tk::FolderItem(Write(c.name, bytes)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Width(), 2000);
        EXPECT_EQ(p->Height(), 1000);

        Preview r = ShowLikeTheProgram(p);
        EXPECT_EQ(r.afterOpen.filesOpened, 1);
        EXPECT_EQ(r.afterOpen.fullDecodes + r.afterOpen.scaledDecodes, 0) << "Width/Height must come from the header";
        EXPECT_EQ(r.afterPreview.fullDecodes + r.afterPreview.scaledDecodes, 1);
        EXPECT_EQ(r.shown.size(), QSize(690, 400));
        ExpectQuadrants(r.shown, c.tolerance + 4);

        // The Copy command: a new picture of the copy's size with the copy drawn at 0, 0.
        auto clip = std::make_shared<Picture>(r.copy->Width(), r.copy->Height());
        clip->GetGraphics().DrawPicture(*r.copy, 0, 0);
        const QImage full = tk::ToQImage(*clip);
        EXPECT_EQ(full.size(), QSize(2000, 1000));
        ExpectQuadrants(full, c.tolerance);
        EXPECT_EQ(Picture::Counters().fullDecodes, r.afterPreview.fullDecodes + 1);

        // Every picture sharing the file now has its pixels: nothing decodes again.
        const Picture::Stats before = Picture::Counters();
        EXPECT_EQ(p->Image().constBits(), full.constBits());
        ShowLikeTheProgram(p);
        EXPECT_EQ(Decodes(), before.fullDecodes + before.scaledDecodes);
    }
}

// Start-up previews the desktop picture twice (the catalogue, then the
// preview canvas): the second opening of the unchanged file reads and decodes
// nothing; a changed file, or another size, does.
TEST_F(PictureTest, OpeningAnUnchangedFileAgainReusesItsDecode) {
    for (const char* name : {"again.jpg", "again.png"}) {
        SCOPED_TRACE(name);
        const QByteArray format = QFileInfo(QString::fromLatin1(name)).suffix() == "png" ? "png" : "jpeg";
        const tk::FolderItem file(Write(name, Encode(Quadrants(1200, 800), format)));
        Picture::Counters() = {};
        Preview first = ShowLikeTheProgram(Picture::Open(file));
        Preview second = ShowLikeTheProgram(Picture::Open(file));
        EXPECT_EQ(Picture::Counters().filesOpened, 1);
        EXPECT_EQ(Decodes(), 1);
        EXPECT_EQ(second.shown.constBits(), first.shown.constBits());

        auto other = std::make_shared<Picture>(345, 200);
        other->GetGraphics().DrawPicture(*Picture::Open(file), 0, 0, 345, 200, 0, 0, 1200, 800);
        EXPECT_EQ(Decodes(), 2) << "another size decodes";

        // The same name, other content: read and decoded anew, whatever is still held.
        QFile::remove(QString::fromStdString(file.NativePath()));
        Write(name, Encode(Quadrants(600, 300), format));
        auto changed = Picture::Open(file);
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(changed->Width(), 600);
        Preview third = ShowLikeTheProgram(changed);
        EXPECT_EQ(Picture::Counters().filesOpened, 2);
        EXPECT_EQ(Decodes(), 3);
        ExpectQuadrants(third.shown, 16);
        ExpectQuadrants(first.shown, 16);
    }
}

TEST_F(PictureTest, OtherDrawsDecodeOnceAndLandWhereAsked) {
    auto p = Picture::Open(tk::FolderItem(Write("q.png", Encode(Quadrants(200, 100), "png"))));
    ASSERT_NE(p, nullptr);
    Picture target(300, 200);
    target.GetGraphics().DrawPicture(*p, 10, 20);                            // offset: no sharing
    target.GetGraphics().DrawPicture(*p, 0, 150, 40, 40, 100, 50, 100, 50); // the yellow quadrant, shrunk
    EXPECT_EQ(Picture::Counters().fullDecodes, 1);
    EXPECT_EQ(Picture::Counters().scaledDecodes, 0);

    const QImage& img = target.Image();
    EXPECT_EQ(img.pixelColor(5, 5).alpha(), 0);
    EXPECT_TRUE(Near(img.pixelColor(10, 20), kQuadrant[0], 0));
    EXPECT_TRUE(Near(img.pixelColor(209, 119), kQuadrant[3], 0));
    EXPECT_EQ(img.pixelColor(210, 120).alpha(), 0);
    EXPECT_TRUE(Near(img.pixelColor(20, 170), kQuadrant[3], 0));
    EXPECT_EQ(img.pixelColor(20, 195).alpha(), 0) << "scaled draw spilled out of its rectangle";
    EXPECT_EQ(img.pixelColor(45, 170).alpha(), 0) << "scaled draw spilled out of its rectangle";
}

TEST_F(PictureTest, SharedPixelsAreCopiedBeforeEitherSideChanges) {
    auto p = Picture::Open(tk::FolderItem(Write("q.jpg", Encode(Quadrants(200, 100), "jpeg"))));
    ASSERT_NE(p, nullptr);
    Picture copy(200, 100);
    copy.GetGraphics().DrawPicture(*p, 0, 0);

    // native/ paints into the picture's own pixels: only the copy changes.
    QImage* pixels = &tk::PixelsForPainting(copy);
    {
        QPainter painter(pixels);
        painter.fillRect(0, 0, 100, 50, Qt::black);
    }
    EXPECT_TRUE(Near(copy.Image().pixelColor(50, 25), Qt::black, 0));
    EXPECT_TRUE(Near(p->Image().pixelColor(50, 25), kQuadrant[0], 12));

    // Replacing the original leaves a picture that shares it untouched.
    Picture second(200, 100);
    second.GetGraphics().DrawPicture(*p, 0, 0);
    p->SetImage(QImage(30, 20, QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(p->Width(), 30);
    EXPECT_EQ(p->Height(), 20);
    EXPECT_EQ(second.Image().size(), QSize(200, 100));
    EXPECT_TRUE(Near(second.Image().pixelColor(150, 75), kQuadrant[3], 12));
    EXPECT_EQ(Picture::Counters().fullDecodes + Picture::Counters().scaledDecodes, 1);
}

// An 8-bit 4:2:0 file goes from its YCbCr planes, converted as libheif converts
// to RGBA whatever profile the file names; files that way cannot take (alpha,
// 4:4:4 chroma) go through libheif's RGBA and come out the same. Odd sides give
// chroma planes that round up.
TEST_F(PictureTest, HeicFromYCbCrPlanesMatchesLibheifsOwnConversion) {
    if (!HaveHevcEncoder()) GTEST_SKIP() << "libheif has no HEVC encoder here";
    const QImage photo = Photo(1201, 801, false);
    const QSize preview(690, 400);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool fast;
    };
    const Case cases[] = {
        {"420.heic", EncodeHeic(photo, {.chroma = "420"}), true},
        {"709 limited range.heic", EncodeHeic(photo, {.chroma = "420", .matrix = 1, .fullRange = false}), true},
        {"2020.heic", EncodeHeic(photo, {.chroma = "420", .matrix = 9}), true},
        {"alpha.heic", EncodeHeic(Photo(1201, 801, true), {.alpha = true, .chroma = "420"}), false},
        {"444.heic", EncodeHeic(photo, {.chroma = "444"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Libheif heif(c.bytes);
        ASSERT_NE(heif.handle, nullptr);
        const QImage reference = heif.Rgba();
        ASSERT_EQ(reference.size(), photo.size());
        const QImage referencePreview = reference.scaled(preview, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

        for (QSize size : {preview, QSize(), QSize(1300, 400)}) { // scaled, full, too wide to scale
            QImage out;
            EXPECT_EQ(tk::heif::DecodeYCbCr(heif.handle, c.bytes, size, out), c.fast);
            if (!c.fast) {
                EXPECT_TRUE(out.isNull());
                continue;
            }
            const bool scaled = size == preview;
            ASSERT_EQ(out.size(), scaled ? preview : photo.size());
            EXPECT_EQ(out.format(), QImage::Format_RGB32);
            EXPECT_LT(Compare(out, scaled ? referencePreview : reference).mean, 2);
        }

        // The program's preview and its Copy, whichever way they decode.
        Picture::Counters() = {};
        auto p = Picture::Open(tk::FolderItem(Write(c.name, c.bytes)));
        ASSERT_NE(p, nullptr);
        const Preview r = ShowLikeTheProgram(p);
        EXPECT_EQ(r.afterPreview.fullDecodes + r.afterPreview.scaledDecodes, 1);
        EXPECT_LT(Compare(r.shown, referencePreview).mean, 2);
        EXPECT_LT(Compare(r.copy->Image(), reference).mean, 2);
    }
}

// ---------------------------------------------------------------- PNG a row at a time

TEST(PngStream, ScaledDecodeMatchesQtsSmoothScale) {
    struct Case {
        const char* what;
        QImage::Format format;
        bool alpha;
    };
    const Case kinds[] = {
        {"RGB", QImage::Format_RGB32, false},
        {"RGBA", QImage::Format_ARGB32, true},
        {"grey", QImage::Format_Grayscale8, false},
        {"palette with transparency", QImage::Format_Indexed8, true},
        {"16-bit RGBA", QImage::Format_RGBA64, true},
        {"16-bit grey", QImage::Format_Grayscale16, false},
    };
    // Ratios below 2, odd ones, 1:1 along one side, and all into one pixel.
    const QSize sources[] = {{1001, 667}, {690, 1333}};
    const QSize targets[] = {{690, 400}, {37, 23}, {1, 1}};
    for (const Case& c : kinds) {
        for (QSize from : sources) {
            const QByteArray png = Encode(Photo(from.width(), from.height(), c.alpha).convertToFormat(c.format), "png");
            for (QSize to : targets) {
                SCOPED_TRACE(::testing::Message() << c.what << " " << from.width() << "x" << from.height() << " to "
                                                  << to.width() << "x" << to.height());
                QImage out;
                ASSERT_TRUE(tk::png::DecodeScaled({png, -1}, from, to, out));
                ASSERT_EQ(out.size(), to);
                EXPECT_EQ(out.hasAlphaChannel(), c.alpha);
                EXPECT_LE(Compare(out, AreaAverage(png, to)).max, 1);
                // Qt's fixed-point weights drift by a few levels when a side
                // shrinks to one pixel; there the exact average alone judges.
                if (to.width() > 1) EXPECT_LT(Compare(out, QtScaled(png, to)).mean, 3);
            }
        }
    }
}

TEST(PngStream, RefusesWhatItCannotDecodeRowByRow) {
    const QImage image = Photo(300, 200, false);
    const QByteArray png = Encode(image, "png");
    struct Case {
        const char* what;
        QByteArray bytes;
        QSize expected, target;
    };
    const Case cases[] = {
        {"interlaced", InterlacedPng(image), {300, 200}, {100, 50}},
        {"wider target", png, {300, 200}, {301, 50}},
        {"taller target", png, {300, 200}, {100, 201}},
        {"other size than at open", png, {300, 201}, {100, 50}},
        {"truncated", png.left(png.size() * 6 / 10), {300, 200}, {100, 50}},
        {"not a PNG", Encode(image, "jpeg"), {300, 200}, {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage out;
        EXPECT_FALSE(tk::png::DecodeScaled({c.bytes, -1}, c.expected, c.target, out));
        EXPECT_TRUE(out.isNull());
    }
}

TEST_F(PictureTest, LargePngPreviewsFromItsFileWithoutAFullDecode) {
    const QByteArray& png = LargePng();
    ASSERT_GT(png.size(), kKeptInMemoryUpTo);
    auto p = Picture::Open(tk::FolderItem(Write("large.png", png)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Width(), 3000);
    EXPECT_EQ(p->Height(), 2000);

    Preview r = ShowLikeTheProgram(p);
    EXPECT_EQ(r.afterOpen.fullDecodes + r.afterOpen.scaledDecodes, 0);
    EXPECT_EQ(r.afterPreview.scaledDecodes, 1);
    EXPECT_EQ(r.afterPreview.fullDecodes, 0);
    EXPECT_EQ(r.shown.size(), QSize(690, 400));
    EXPECT_FALSE(r.shown.hasAlphaChannel());
    ExpectQuadrants(r.shown, 3);
    EXPECT_LT(Compare(r.shown, QtScaled(png, {690, 400})).mean, 1.5);

    // The Copy command's full pixels come from the file too, exactly as Qt decodes it.
    const QImage full = r.copy->Image();
    EXPECT_EQ(Picture::Counters().fullDecodes, 1);
    EXPECT_EQ(full.convertToFormat(QImage::Format_RGB32),
              QImage::fromData(png, "png").convertToFormat(QImage::Format_RGB32));
}

TEST_F(PictureTest, FileChangedAfterOpenDecodesOnlyIfItsBytesWereKept) {
    const QByteArray small = Encode(Quadrants(1400, 800), "png");
    ASSERT_LT(small.size(), kKeptInMemoryUpTo);
    struct Case {
        const char* what;
        QByteArray bytes;
        std::function<void(const std::string&)> change;
        bool shows;
    };
    const Case cases[] = {
        {"small file deleted", small, [](const std::string& f) { ::unlink(f.c_str()); }, true},
        {"large file deleted", LargePng(), [](const std::string& f) { ::unlink(f.c_str()); }, false},
        // Another picture of the same size: without the check it would show instead.
        {"large file rewritten",
         LargePng(),
         [](const std::string& f) {
             QFile out(QString::fromStdString(f));
             ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
             out.write(Encode(Grainy(Quadrants(3000, 2000).mirrored(true, true), 8), "png"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture::Counters() = {};
        const std::string path = Write("changing.png", c.bytes);
        auto p = Picture::Open(tk::FolderItem(path));
        ASSERT_NE(p, nullptr);
        const int64_t w = p->Width(), h = p->Height();
        c.change(path);
        Preview r = ShowLikeTheProgram(p);
        EXPECT_EQ(r.afterPreview.fullDecodes + r.afterPreview.scaledDecodes, 1);
        ASSERT_EQ(r.shown.size(), QSize(690, 400));
        const QImage& full = r.copy->Image();
        if (c.shows) {
            ASSERT_EQ(full.size(), QSize(int(w), int(h)));
            ExpectQuadrants(r.shown, 4);
            ExpectQuadrants(full, 0);
        } else {
            // No picture after all: nothing shown, no pixels to copy.
            EXPECT_EQ(r.shown.pixelColor(100, 100).alpha(), 0);
            EXPECT_TRUE(full.isNull());
        }
    }
}

// The peak resident memory of this process so far.
int64_t PeakResidentBytes() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}

// Headers that claim more than the data hold, and data that do not decode: when
// the decoder reports it the picture is no picture, nothing is shown or left to
// copy, and nothing of the claimed size is allocated on the way. (ctest also
// runs this alone, so that the peak is this test's own.)
TEST_F(PictureTest, DataShortOfTheHeadersClaimIsNoPicture) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* name;
    };
    QByteArray noise(64 << 10, '\0');
    QRandomGenerator rng(11);
    for (char& c : noise) c = char(rng.generate());
    QByteArray damagedPng = WithImageData(PngClaiming(4000, 3000), 0);
    damagedPng.insert(damagedPng.indexOf("IEND") - 4, [&] {
        QByteArray chunk(4, '\0');
        PutBigEndian(chunk, 0, uint32_t(noise.size()), 4);
        chunk += "IDAT" + noise + QByteArray(4, '\0');
        PutBigEndian(chunk, chunk.size() - 4, Crc32(chunk.constData() + 4, size_t(noise.size()) + 4), 4);
        return chunk;
    }());
    const Case cases[] = {
        {"JPEG claiming 8000x8000 over 1920x1080 of data", JpegClaiming(8000, 8000, Detailed(1920, 1080)), "short.jpg"},
        {"progressive JPEG cut in its scans",
         [] {
             QByteArray jpeg;
             QBuffer buffer(&jpeg);
             buffer.open(QIODevice::WriteOnly);
             QImageWriter writer(&buffer, "jpeg");
             writer.setProgressiveScanWrite(true);
             writer.write(Detailed(7000, 7000));
             // Everything up to a cut in the middle, then the end marker.
             return jpeg.left(jpeg.size() / 3) + QByteArray("\xFF\xD9", 2);
         }(),
         "cut-progressive.jpg"},
        {"PNG whose image data do not inflate", damagedPng, "damaged.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Picture::Open(tk::FolderItem(Write(c.name, c.bytes)));
        ASSERT_NE(p, nullptr) << "the header and structure are sound";
        Picture::Counters() = {};
        const int64_t peakBefore = PeakResidentBytes();
        Preview r = ShowLikeTheProgram(p);
        EXPECT_EQ(r.afterPreview.fullDecodes, 0) << "no decode at full size after the preview's failed";
        ASSERT_EQ(r.shown.size(), QSize(690, 400));
        EXPECT_EQ(r.shown.pixelColor(345, 200).alpha(), 0);
        EXPECT_TRUE(r.copy->Image().isNull()) << "nothing to copy";
        EXPECT_TRUE(p->Image().isNull());
        EXPECT_EQ(Picture::Counters().fullDecodes, 0) << "a picture found broken is not decoded again";
        const int64_t claimed = p->Width() * p->Height() * 4;
        EXPECT_LT(PeakResidentBytes() - peakBefore, claimed / 4) << "peak grew by a picture of the claimed size";
    }
}

// Interlaced rows arrive in passes: these decode in full and are scaled, from
// memory or from the file.
TEST_F(PictureTest, InterlacedPngsPreviewLikeOthers) {
    struct Case {
        const char* what;
        QSize size;
        bool inFile;
    };
    const Case cases[] = {{"small", {1400, 900}, false}, {"large", {2000, 1400}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray png = InterlacedPng(Grainy(Quadrants(c.size.width(), c.size.height()), 8));
        ASSERT_EQ(png.size() > kKeptInMemoryUpTo, c.inFile);
        Picture::Counters() = {};
        auto p = Picture::Open(tk::FolderItem(Write("adam7.png", png)));
        ASSERT_NE(p, nullptr);
        Preview r = ShowLikeTheProgram(p);
        EXPECT_EQ(r.afterPreview.fullDecodes + r.afterPreview.scaledDecodes, 1);
        ExpectQuadrants(r.shown, 3);
        EXPECT_LT(Compare(r.shown, QtScaled(png, {690, 400})).mean, 1.5);
    }
}

// ---------------------------------------------------------------- bundle pictures

class BundlePictureTest : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        // Left and right halves differ, and the 2x file differs from the 1x one.
        const auto save = [this](const QString& name, QSize size, QColor left, QColor right) {
            QImage image(size, QImage::Format_ARGB32);
            image.fill(left);
            QPainter(&image).fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), right);
            ASSERT_TRUE(image.save(Path(name), "png"));
        };
        save("arrow.png", {10, 6}, Qt::red, Qt::yellow);
        save("arrow@2x.png", {20, 12}, Qt::blue, Qt::magenta);
        save("plain.png", {8, 8}, Qt::green, Qt::green);
        qputenv("TOOLKIT_RESOURCES_DIR", dir_.path().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("TOOLKIT_RESOURCES_DIR"); }
};

// Runs once at the screen's own ratio and once under QT_SCALE_FACTOR=2.
TEST_F(BundlePictureTest, FoundWithOrWithoutExtensionAndSizedInPoints) {
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) ASSERT_GT(ratio, 1);
    const bool hiRes = ratio > 1;
    struct Case {
        const char* name;
        int points;
        bool hasHiRes;
        QColor left, right, hiResLeft, hiResRight;
    };
    const Case cases[] = {
        {"arrow", 10, true, Qt::red, Qt::yellow, Qt::blue, Qt::magenta},
        {"arrow.png", 10, true, Qt::red, Qt::yellow, Qt::blue, Qt::magenta},
        {"plain", 8, false, Qt::green, Qt::green, Qt::green, Qt::green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Picture::OpenBundle(c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Width(), c.points);
        const bool twice = hiRes && c.hasHiRes;
        const QImage& image = p->Image();
        EXPECT_EQ(image.devicePixelRatio(), twice ? 2.0 : 1.0);
        EXPECT_EQ(image.width(), twice ? 2 * c.points : c.points);
        EXPECT_TRUE(Near(image.pixelColor(1, 1), twice ? c.hiResLeft : c.left, 0));

        // Source rectangles are in points whatever the file's resolution: the right half.
        Picture half(c.points / 2, 6);
        half.GetGraphics().DrawPicture(*p, 0, 0, c.points / 2, 6, c.points / 2, 0, c.points / 2, 6);
        EXPECT_TRUE(Near(half.Image().pixelColor(1, 1), twice ? c.hiResRight : c.right, 0));
        EXPECT_TRUE(Near(half.Image().pixelColor(c.points / 2 - 1, 1), twice ? c.hiResRight : c.right, 0));
    }
    EXPECT_EQ(Picture::OpenBundle("missing"), nullptr);
    EXPECT_EQ(Picture::OpenBundle(""), nullptr);
}

} // namespace
