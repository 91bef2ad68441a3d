// Pictures keep a file's encoded bytes (or, for a large PNG, where to find
// them) and decode on demand: listing and previewing a large desktop picture
// must not cost a full-size decode.
#include "Picture.h"

#include "Application.h"
#include "../native/Bridge.h"
#include "FolderItem.h"
#include "HeifPlugin.h"
#include "JpegDecode.h"
#include "PngStream.h"
#include "Plugin.h"
#include "QtAccess.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPicture, "toolkit.picture")

namespace tk {

namespace {

// 8192 x 8192 covers every desktop-picture size in use (8K UHD, 6K square) and
// bounds one 32-bit picture to 256 MiB. A side above 32767 is refused as well:
// the raster engine works in 16-bit integer coordinates.
constexpr int64_t kLimitPixels = 8192LL * 8192LL;
constexpr int kMaxSide = 32767;
// 16-bit-per-channel files decode to 8 bytes a pixel before we narrow them.
constexpr int64_t kMaxBytesPerPixel = 8;
// No picture within the limits is stored in more bytes than its raw pixels.
constexpr int64_t kMaxFileBytes = kLimitPixels * kMaxBytesPerPixel + (64 << 20);

bool WithinLimits(QSize s) {
    return s.width() > 0 && s.height() > 0 && s.width() <= kMaxSide && s.height() <= kMaxSide &&
           int64_t(s.width()) * s.height() <= kLimitPixels;
}

void RaiseQtAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(kLimitPixels * kMaxBytesPerPixel >> 20)); });
}

// ---------------------------------------------------------------- reading files

// Files up to this size keep their bytes in memory from open to decode. A
// larger PNG is read again from its file when it is decoded: a 6000 x 4000
// photograph is some 70 MB of PNG, most of what a preview would otherwise hold.
constexpr int64_t kKeepBytesUpTo = 4 << 20;

struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A regular file within the size limit, opened. O_NONBLOCK keeps a FIFO from
// blocking the open; fstat on the descriptor then refuses anything but a regular file.
bool OpenRegularFile(const std::string& path, Fd& fd, struct stat& st) {
    fd.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd.fd >= 0 && ::fstat(fd.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
           st.st_size <= kMaxFileBytes;
}

// The whole file; one that shrank while we read is judged on what we got.
bool ReadAll(int fd, int64_t size, QByteArray& out) {
    out.resize(qsizetype(size));
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, size_t(out.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    out.truncate(done);
    return done > 0;
}

bool ReadAt(int fd, int64_t offset, void* buf, size_t n) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        offset += got;
        n -= size_t(got);
    }
    return true;
}

// A PNG in memory, checked as a large one is in its file.
bool PngComplete(const QByteArray& bytes) {
    QSize pixels;
    return png::ChunksComplete(
        [&](int64_t at, void* buf, size_t n) {
            if (at < 0 || at > bytes.size() || qsizetype(n) > bytes.size() - at) return false;
            std::memcpy(buf, bytes.constData() + at, n);
            return true;
        },
        bytes.size(), &pixels);
}

// ---------------------------------------------------------------- structure checks

// A JPEG is complete when its segments and scans lead to the EOI marker. libjpeg
// pads a truncated file with grey and only warns, so this is where truncation
// is caught.
bool JpegComplete(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t n = size_t(bytes.size());
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t i = 2;
    bool inScan = false;
    while (i < n) {
        if (inScan) {
            const void* p = std::memchr(d + i, 0xFF, n - i);
            if (!p) return false;
            i = size_t(static_cast<const uint8_t*>(p) - d);
            if (i + 1 >= n) return false;
            const uint8_t m = d[i + 1];
            if (m == 0x00 || (m >= 0xD0 && m <= 0xD7)) { // stuffed byte or restart marker
                i += 2;
                continue;
            }
            if (m == 0xFF) { // fill byte before a marker
                ++i;
                continue;
            }
            inScan = false;
            continue;
        }
        if (d[i] != 0xFF) return false;
        while (i < n && d[i] == 0xFF) ++i;
        if (i >= n) return false;
        const uint8_t m = d[i++];
        if (m == 0xD9) return true;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue; // markers without a length
        if (i + 2 > n) return false;
        const size_t len = size_t(d[i]) << 8 | d[i + 1];
        if (len < 2 || i + len > n) return false;
        i += len;
        if (m == 0xDA) inScan = true;
    }
    return false;
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The top-level boxes of an ISO media file must lie within the file; a cut
// file leaves its last box (the image data) short.
bool IsoBoxesComplete(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
    const uint64_t n = uint64_t(bytes.size());
    uint64_t i = 0;
    while (i < n) {
        if (n - i < 8) return false;
        uint64_t size = BigEndian32(d + i);
        if (size == 1) {
            if (n - i < 16) return false;
            size = uint64_t(BigEndian32(d + i + 8)) << 32 | BigEndian32(d + i + 12);
        } else if (size == 0) {
            return true; // runs to the end of the file
        }
        if (size < 8 || size > n - i) return false;
        i += size;
    }
    return i == n;
}

bool HasHeifBrand(const QByteArray& bytes) {
    if (bytes.size() < 16 || bytes.mid(4, 4) != "ftyp") return false;
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype boxEnd = std::min<qsizetype>(bytes.size(), BigEndian32(d));
    auto isHeif = [&](qsizetype at) {
        const QByteArrayView b(bytes.constData() + at, 4);
        return b == "heic" || b == "heix" || b == "mif1";
    };
    if (isHeif(8)) return true;
    for (qsizetype at = 16; at + 4 <= boxEnd; at += 4) // compatible brands
        if (isHeif(at)) return true;
    return false;
}

// ---------------------------------------------------------------- decoders

QImage DecodeQt(QIODevice* device, const QByteArray& format, QSize scaledTo = {}) {
    QImageReader reader(device, format);
    if (scaledTo.isValid()) reader.setScaledSize(scaledTo);
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

QImage DecodeQt(const QByteArray& bytes, const QByteArray& format, QSize scaledTo = {}) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    return DecodeQt(&buffer, format, scaledTo);
}

// Pictures are 32 bits a pixel so that anyone can paint on them; formats that
// already are stay as they are (no copy).
void Ensure32Bit(QImage& image) {
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_Invalid:
        return;
    default:
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
}

QImage Transparent(QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

const heif::Api* heif::Plugin() { return plugin::Api<heif::Api>("libToolkitHeif.so", "tkHeifPlugin"); }

// ---------------------------------------------------------------- sources

// An opened file: its encoded bytes (or the file to read them from again) and
// header size, shared by every picture that adopted it and never changed by any
// of them. The full pixels are decoded at most once and cached here; the bytes
// are dropped then, nothing needs them again.
struct PictureSource {
    enum class Codec { Qt, Heif } codec = Codec::Qt;
    QByteArray format; // Qt's name for it
    QSize pixels;
    qreal devicePixelRatio = 1;
    // Set when the bytes stay in the file: its size and modification time at
    // open, which must still hold when it is read again.
    std::string path;
    off_t fileSize = 0;
    struct timespec modified {};

    std::mutex mutex;
    QByteArray bytes;
    QImage full;
    bool decoded = false;
    bool broken = false; // a decode found the data short of the header's claim, or damaged
    QImage lastScaled; // the last scaled decode, until full pixels exist

    bool InFile() const { return !path.empty(); }

    // The file again, if it is still the one that was opened.
    bool Reopen(Fd& fd) const {
        struct stat st {};
        if (OpenRegularFile(path, fd, st) && st.st_size == fileSize && st.st_mtim.tv_sec == modified.tv_sec &&
            st.st_mtim.tv_nsec == modified.tv_nsec)
            return true;
        qCWarning(lcPicture) << "picture file changed or gone since it was opened:" << path.c_str();
        return false;
    }

    // Null when the data do not decode: they end early or are damaged, or the
    // file changed since it was opened.
    QImage Decode(QSize scaledTo = {}) const {
        if (codec == Codec::Heif) return heif::Plugin() ? heif::Plugin()->Decode(bytes, kMaxSide + 1, scaledTo) : QImage();
        if (format == "jpeg" && !InFile()) {
            QImage image;
            switch (jpeg::Decode(bytes, scaledTo, image)) {
            case jpeg::Outcome::Decoded: return image;
            case jpeg::Outcome::Corrupt: return {};
            case jpeg::Outcome::Unsupported: break;
            }
        }
        if (!InFile()) return DecodeQt(bytes, format, scaledTo);
        Fd fd;
        if (!Reopen(fd)) return {};
        QFile file;
        if (!file.open(fd.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {};
        return DecodeQt(&file, format, scaledTo);
    }

    // Straight to `size` a row at a time; null when this way cannot (see
    // png::DecodeScaled), and *corrupt set when the data cannot be decoded at all.
    QImage PngScaled(QSize size, bool* corrupt) const {
        QImage image;
        *corrupt = false;
        if (!InFile()) {
            png::DecodeScaled({bytes, -1}, pixels, size, image, corrupt);
        } else if (Fd fd; Reopen(fd)) {
            png::DecodeScaled({{}, fd.fd}, pixels, size, image, corrupt);
        } else {
            *corrupt = true;
        }
        return image;
    }

    // The data turned out not to be the picture the header claims: from now on
    // this is no picture, and nothing is decoded or allocated for it again.
    void Broken() {
        qCWarning(lcPicture) << "picture data end early or are damaged:" << pixels << "picture, nothing shown";
        broken = true;
        bytes = QByteArray();
        lastScaled = QImage();
    }

    // Null for a broken picture.
    QImage Full() {
        std::lock_guard lock(mutex);
        if (decoded || broken) return full;
        Picture::Counters().fullDecodes++;
        QImage image = Decode();
        if (image.size() != pixels) {
            Broken();
            return {};
        }
        Ensure32Bit(image);
        image.setDevicePixelRatio(devicePixelRatio);
        full = image;
        decoded = true;
        bytes = QByteArray();
        lastScaled = QImage();
        return full;
    }

    // Pixels at exactly `size`, for a draw that scales the whole picture. Full
    // pixels are scaled when they exist; otherwise the file is decoded for this
    // draw alone (JPEG scales in the DCT, PNG and HEIC a row at a time) and nothing
    // full-size is kept. Null for a broken picture.
    QImage ScaledTo(QSize size) {
        QImage image;
        {
            std::lock_guard lock(mutex);
            if (broken) return {};
            if (decoded) {
                image = full;
            } else if (lastScaled.size() == size) {
                return lastScaled; // the same file at the same size: shown twice, decoded once
            } else {
                Picture::Counters().scaledDecodes++;
                bool corrupt = false;
                if (format == "png") image = PngScaled(size, &corrupt);
                // Interlaced PNGs and enlargements decode in full and are scaled.
                if (image.isNull() && !corrupt) image = Decode(format == "jpeg" || codec == Codec::Heif ? size : QSize());
                if (image.isNull()) {
                    Broken();
                    return {};
                }
            }
        }
        if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        Ensure32Bit(image);
        image.setDevicePixelRatio(1);
        std::lock_guard lock(mutex);
        if (!decoded) lastScaled = image;
        return image;
    }
};

namespace {

// Sources of files opened recently and still held by some picture. Opening a
// file again that has not changed since (same device, inode, size and
// modification time) shares its source: neither read nor decoded again.
struct OpenedFile {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    double devicePixelRatio;
    std::weak_ptr<PictureSource> source;

    bool Is(const struct stat& st, double dpr) const {
        return device == st.st_dev && inode == st.st_ino && size == st.st_size &&
               modified.tv_sec == st.st_mtim.tv_sec && modified.tv_nsec == st.st_mtim.tv_nsec &&
               devicePixelRatio == dpr;
    }
};

class OpenedFiles {
public:
    std::shared_ptr<PictureSource> Find(const struct stat& st, double dpr) {
        std::lock_guard lock(mutex_);
        for (const OpenedFile& f : files_)
            if (f.Is(st, dpr))
                if (auto source = f.source.lock()) return source;
        return nullptr;
    }
    void Add(const struct stat& st, double dpr, const std::shared_ptr<PictureSource>& source) {
        std::lock_guard lock(mutex_);
        std::erase_if(files_, [&](const OpenedFile& f) { return f.source.expired() || f.Is(st, dpr); });
        if (files_.size() >= kKept) files_.erase(files_.begin());
        files_.push_back({st.st_dev, st.st_ino, st.st_size, st.st_mtim, dpr, source});
    }

private:
    static constexpr size_t kKept = 8;
    std::mutex mutex_;
    std::vector<OpenedFile> files_;
};

OpenedFiles& Opened() {
    static auto& opened = *new OpenedFiles;
    return opened;
}

} // namespace

struct PictureData {
    int64_t width = 0, height = 0;        // in points
    std::shared_ptr<PictureSource> source; // pixels still encoded, until materialised
    QImage image;
    bool materialised = false;

    // Never drawn into and no pixels handed out: the content is transparent and
    // may be replaced wholesale.
    bool Fresh() const { return !materialised && !source; }

    QImage& Pixels() {
        if (!materialised) {
            image = source ? source->Full() : Transparent(QSize(int(width), int(height)));
            source.reset();
            materialised = true;
        }
        return image;
    }

    void Adopt(const PictureData& other) {
        source = other.source;
        image = other.image; // shared until either side paints (copy on write)
        materialised = other.materialised;
    }

    void SetPixels(QImage pixels) {
        Ensure32Bit(pixels);
        image = std::move(pixels);
        source.reset();
        materialised = true;
        const QSizeF points = image.deviceIndependentSize();
        width = int64_t(std::ceil(points.width()));
        height = int64_t(std::ceil(points.height()));
    }
};

// ---------------------------------------------------------------- Picture

Picture::Picture(int64_t width, int64_t height, int64_t)
    : d_(std::make_unique<PictureData>()), graphics_(std::make_unique<Graphics>(*this)) {
    // No pixels yet: a picture that is only ever replaced by a drawing never allocates its own.
    d_->width = std::max<int64_t>(0, width);
    d_->height = std::max<int64_t>(0, height);
}
Picture::~Picture() = default;

int64_t Picture::Width() const { return d_->width; }
int64_t Picture::Height() const { return d_->height; }
Graphics& Picture::GetGraphics() { return *graphics_; }
const QImage& Picture::Image() const { return d_->Pixels(); }
void Picture::SetImage(const QImage& image) { d_->SetPixels(image); }
int64_t Picture::AllocationLimitPixels() { return kLimitPixels; }
Picture::Stats& Picture::Counters() {
    static Stats s;
    return s;
}

// Reads the header only: the size is checked against the limits before
// anything is allocated for pixels.
Ref<Picture> Picture::OpenFile(const std::string& path, double devicePixelRatio) {
    RaiseQtAllocationLimit();
    Fd fd;
    struct stat st {};
    if (!OpenRegularFile(path, fd, st)) return nullptr;
    if (auto known = Opened().Find(st, devicePixelRatio)) return FromSource(std::move(known));
    Counters().filesOpened++;

    auto source = std::make_shared<PictureSource>();
    source->devicePixelRatio = devicePixelRatio;
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    const bool heifName = suffix == QLatin1String("heic") || suffix == QLatin1String("heif");
    static const char kPngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    char signature[8];
    QByteArray bytes;
    if (st.st_size > kKeepBytesUpTo && !heifName && ReadAt(fd.fd, 0, signature, 8) &&
        std::memcmp(signature, kPngSignature, 8) == 0) {
        // A large PNG: its chunk headers are checked where they lie, and the
        // bytes stay in the file until it is decoded.
        const int file = fd.fd;
        if (!png::ChunksComplete([file](int64_t at, void* buf, size_t n) { return ReadAt(file, at, buf, n); },
                                 st.st_size, &source->pixels))
            return nullptr;
        source->format = "png";
        source->path = path;
        source->fileSize = st.st_size;
        source->modified = st.st_mtim;
    } else if (!ReadAll(fd.fd, st.st_size, bytes)) {
        return nullptr;
    } else if (HasHeifBrand(bytes) || heifName) {
        if (!IsoBoxesComplete(bytes)) return nullptr;
        const heif::Api* heif = heif::Plugin();
        if (!heif) return nullptr;
        source->pixels = heif->PrimarySize(bytes, kMaxSide + 1);
        if (!source->pixels.isValid()) return nullptr;
        source->codec = PictureSource::Codec::Heif;
    } else {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly)) return nullptr;
        QImageReader reader(&buffer);
        source->format = reader.format();
        source->pixels = reader.size();
        if (source->format.isEmpty()) return nullptr;
        if (source->format == "jpeg" && !JpegComplete(bytes)) return nullptr;
        if (source->format == "png" && !PngComplete(bytes)) return nullptr;
    }
    const bool checked = source->codec == PictureSource::Codec::Heif || source->format == "jpeg" ||
                         source->format == "png";
    if ((checked || source->pixels.isValid()) && !WithinLimits(source->pixels)) return nullptr;
    source->bytes = std::move(bytes);

    auto picture = std::make_shared<Picture>(0, 0);
    if (!checked) {
        // Formats without a structure check here are decoded now, so that a
        // broken file is nil rather than a blank picture later.
        Counters().fullDecodes++;
        QImage image = source->Decode();
        if (image.isNull() || !WithinLimits(image.size())) return nullptr;
        image.setDevicePixelRatio(devicePixelRatio);
        picture->SetImage(image);
        return picture;
    }
    Opened().Add(st, devicePixelRatio, source);
    return FromSource(std::move(source));
}

Ref<Picture> Picture::FromSource(std::shared_ptr<PictureSource> source) {
    auto picture = std::make_shared<Picture>(0, 0);
    PictureData& d = *picture->d_;
    d.width = int64_t(std::ceil(source->pixels.width() / source->devicePixelRatio));
    d.height = int64_t(std::ceil(source->pixels.height() / source->devicePixelRatio));
    d.source = std::move(source);
    return picture;
}

bool Picture::Decodes() const {
    const PictureData& d = *d_;
    if (!d.source) return !(d.materialised && d.image.isNull() && d.width > 0 && d.height > 0);
    const QSize pixels = d.source->pixels;
    return !d.source->ScaledTo(QSize(std::max(1, pixels.width() / 8), std::max(1, pixels.height() / 8))).isNull();
}

Ref<Picture> Picture::Open(const FolderItem& file) { return OpenFile(file.NativePath(), 1); }
Ref<Picture> Picture::OpenVector(const FolderItem& file) { return OpenFile(file.NativePath(), 1); }

namespace {

QDir ResourcesDir() {
    if (const char* dir = getenv("TOOLKIT_RESOURCES_DIR"); dir && *dir) return QDir(QString::fromLocal8Bit(dir));
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"));
}

} // namespace

Ref<Picture> Picture::OpenBundle(std::string_view name) {
    EnsureApplicationObject();
    const QDir res = ResourcesDir();
    const QString n = QString::fromUtf8(name.data(), qsizetype(name.size()));
    QString path = res.filePath(n);
    if (n.isEmpty() || !QFileInfo(path).isFile()) path = res.filePath(n + QStringLiteral(".png"));
    if (!QFileInfo(path).isFile()) return nullptr;

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->devicePixelRatio() > 1) {
        const QFileInfo primary(path);
        const QString suffix = primary.suffix();
        const QString hiRes = primary.dir().filePath(primary.completeBaseName() + QStringLiteral("@2x") +
                                                     (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
        if (QFileInfo(hiRes).isFile())
            if (Ref<Picture> p = OpenFile(hiRes.toStdString(), 2)) return p;
    }
    return OpenFile(path.toStdString(), 1);
}

QImage ToQImage(const Picture& p) { return p.Image(); }

// ---------------------------------------------------------------- Graphics

void Graphics::DrawPicture(const Picture& p, int64_t x, int64_t y) {
    PictureData& t = *target_.d_;
    PictureData& s = *p.d_;
    if (s.Fresh()) return; // transparent: drawing it changes nothing
    if (&t != &s && t.Fresh() && x == 0 && y == 0 && t.width == s.width && t.height == s.height) {
        t.Adopt(s);
        return;
    }
    const QImage src = s.Pixels();
    QImage& dst = t.Pixels();
    if (dst.isNull()) return;
    QPainter painter(&dst);
    painter.drawImage(QPointF(double(x), double(y)), src);
}

void Graphics::DrawPicture(const Picture& p, int64_t dx, int64_t dy, int64_t dw, int64_t dh, int64_t sx, int64_t sy,
                           int64_t sw, int64_t sh) {
    PictureData& t = *target_.d_;
    PictureData& s = *p.d_;
    if (s.Fresh()) return;
    if (&t != &s && t.Fresh() && dx == 0 && dy == 0 && sx == 0 && sy == 0 && dw == t.width && dh == t.height &&
        sw == s.width && sh == s.height && dw > 0 && dh > 0) {
        // The target is the whole drawing: decode (or scale) straight to its size.
        const QSize size{int(dw), int(dh)};
        QImage scaled = s.materialised ? s.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       : s.source->ScaledTo(size);
        if (scaled.isNull()) return; // no picture after all: the target stays as it was
        scaled.setDevicePixelRatio(1);
        t.SetPixels(std::move(scaled));
        return;
    }
    const QImage src = s.Pixels();
    QImage& dst = t.Pixels();
    if (dst.isNull() || src.isNull()) return;
    // The source rectangle is in points; QPainter takes it in the image's pixels.
    const qreal r = src.devicePixelRatio();
    QPainter painter(&dst);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(double(dx), double(dy), double(dw), double(dh)), src,
                      QRectF(double(sx) * r, double(sy) * r, double(sw) * r, double(sh) * r));
}

Graphics::~Graphics() { native::FreeDrawingContext(context_); }

intptr_t Graphics::Handle(int64_t type) {
    if (type != 5) return 0;
    if (!context_) context_ = native::NewDrawingContext(target_);
    return reinterpret_cast<intptr_t>(context_);
}

QImage& PixelsForPainting(Picture& p) { return p.d_->Pixels(); }

} // namespace tk
