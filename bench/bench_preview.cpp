// What one preview of a large desktop picture costs, beside the floor of the
// decoders it rests on: time (medians), peak memory, and that filling the
// catalogue opens no picture. Prints figures and targets; always exits 0.
//
//   bench_preview [iterations]
#include "toolkit/Application.h"
#include "toolkit/FolderItem.h"
#include "toolkit/Picture.h"
#include "toolkit/QtAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "tests/support/HeicFixture.h"

#include <libheif/heif.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// 24 million pixels, so one decoded copy at 4 bytes each takes 96 MB. The preview size does not
// keep the 3:2 shape: the picture is stretched to exactly 690 x 400, the size Milliseconds checks
// for.
constexpr int kWidth = 6000, kHeight = 4000;
const QSize kPreview(690, 400);

// Photograph-like content: smooth gradients, hard-edged shapes and fine grain,
// so that neither encoder gets an unrealistically easy file.
QImage Scene(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(20, 60, 140));
    sky.setColorAt(0.5, QColor(220, 140, 90));
    sky.setColorAt(1, QColor(30, 90, 40));
    p.fillRect(image.rect(), sky);
    // The fixed seed repeats the same number sequence on each run, which keeps the fixtures
    // comparable between runs.
    QRandomGenerator rng(42);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor::fromRgb(rng.generate() | 0xFF000000u));
        // The radius scales with the width: 20 to 519 pixels at 6000 wide, 20 to 24 at 64 wide.
        const int r = 20 + int(rng.bounded(w / 12));
        p.drawEllipse(QPoint(int(rng.bounded(w)), int(rng.bounded(h))), r, r * 2 / 3);
    }
    // Painting ends before the loop below writes to the pixel memory directly.
    p.end();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The mask flips only the low three bits of red, green and blue, so a channel moves by at
        // most 7 (20 ^ 5 = 17) and the top byte stays as it is.
        for (int x = 0; x < w; ++x) line[x] ^= rng.generate() & 0x070707u;
    }
    return image;
}

// The format name picks the encoder. Without a plugin for it, write returns false and main skips
// that format.
bool WriteQt(const QImage& image, const QString& path, const char* format) {
    QImageWriter writer(path, format);
    writer.setQuality(90);
    return writer.write(image);
}

bool WriteHeic(const QImage& source, const QString& path) {
    return fixture::WriteHeicFile(source, path.toStdString(), 85, /*fast=*/true);
}

// ---------------------------------------------------------------- what is measured

// (a) The program's preview: open, full-size copy, scaled draw into the canvas's
// picture, and the QImage the canvas paints.
QImage ProgramPreview(const std::string& path) {
    // A file that cannot be opened gives a null image, which fails the size check in Milliseconds
    // and makes PeakChild print -1.
    auto p = tk::Picture::Open(tk::FolderItem(path));
    if (!p) return {};
    // Nothing reads this copy, but it belongs to the cost being measured. It lives until the
    // function returns, so the peak includes it as well.
    auto copy = std::make_shared<tk::Picture>(p->Width(), p->Height());
    copy->GetGraphics().DrawPicture(*p, 0, 0);
    auto preview = std::make_shared<tk::Picture>(kPreview.width(), kPreview.height());
    preview->GetGraphics().DrawPicture(*p, 0, 0, kPreview.width(), kPreview.height(), 0, 0, p->Width(), p->Height());
    return tk::ToQImage(*preview);
}

QImage HeifFullDecode(const std::string& path) {
    // The handle and the image start as null because the chain of calls below stops at the first
    // failure, and the clean-up must know what was really obtained.
    heif_context* ctx = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* img = nullptr;
    QImage out;
    if (heif_context_read_from_file(ctx, path.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code ==
            heif_error_Ok) {
        int stride = 0;
        uint8_t* data = heif_image_get_plane(img, heif_channel_interleaved, &stride);
        // The QImage wraps the decoded pixels without copying them. Ownership of img passes to it:
        // the clean-up function releases img when the last QImage sharing the buffer goes.
        // Releasing img here as well would free it twice. The stride is passed on because a row
        // may be longer than width x 4 bytes.
        out = QImage(
            data, heif_image_get_width(img, heif_channel_interleaved),
            heif_image_get_height(img, heif_channel_interleaved), stride, QImage::Format_RGBX8888,
            [](void* i) { heif_image_release(static_cast<heif_image*>(i)); }, img);
    }
    // The pixels belong to img, so the handle and the context can go while the returned image is
    // still in use.
    if (handle) heif_image_handle_release(handle);
    heif_context_free(ctx);
    return out;
}

// (b) The floor: the same library decodes the whole file, then one smooth scale.
QImage FloorFullDecode(const std::string& path, bool heif) {
    QImage full;
    if (heif) {
        full = HeifFullDecode(path);
    } else {
        QImageReader reader(QString::fromStdString(path));
        full = reader.read();
    }
    // Keeping the aspect ratio would give 600 x 400 from 6000 x 4000 and fail the size check.
    return full.isNull() ? QImage() : full.scaled(kPreview, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// (c) The JPEG floor: libjpeg scales in the DCT, straight to about the preview size.
QImage FloorScaledDecode(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    // The size must be set before read. A reduction by 8 gives 750 x 500, still no smaller than
    // the preview, so little scaling is left afterwards.
    reader.setScaledSize(kPreview);
    return reader.read();
}

// Times one call, including the release of whatever f holds internally, but not of the returned
// image. The flag is only ever cleared, so one flag can collect the outcome of many runs; a failed
// run still returns its time.
double Milliseconds(const std::function<QImage()>& f, bool* ok) {
    const auto t0 = std::chrono::steady_clock::now();
    const QImage image = f();
    const auto t1 = std::chrono::steady_clock::now();
    if (image.size() != kPreview) *ok = false;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Takes a copy, so sorting leaves the caller's order alone. Nine values give the fifth, four give
// the mean of the second and third, and none give 0, as for the scaled floor of PNG and HEIC.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ---------------------------------------------------------------- peak memory

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole field name match. stol then skips the padding and stops before the
    // unit: "VmRSS:   2048 kB" gives 2048.
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// Child mode: after a warm-up on a small file of the same format (plugins
// loaded, allocator settled), the high-water mark is reset and one operation
// runs; prints how far the resident set rose above where it started.
int PeakChild(const std::string& what, const std::string& path, const std::string& warmup) {
    const bool heif = path.size() > 5 && path.substr(path.size() - 5) == ".heic";
    // Any word other than "preview" runs the full-decode floor.
    auto run = [&](const std::string& file) {
        return what == "preview" ? ProgramPreview(file) : FloorFullDecode(file, heif);
    };
    run(warmup);
    // The temporary stream is flushed and closed at the end of this statement, so the reset is
    // done before the base is read.
    std::ofstream("/proc/self/clear_refs") << "5"; // VmHWM := VmRSS
    const long base = StatusKb("VmRSS");
    const QImage shown = run(path);
    const long peak = StatusKb("VmHWM");
    // This single number is the whole answer to PeakMb; -1 stands for a failed decode or an
    // unreadable status field.
    std::printf("%ld\n", shown.isNull() || base < 0 || peak < 0 ? -1 : peak - base);
    return 0;
}

// Runs PeakChild in a new process, because memory this one has kept from earlier previews would
// hide part of the rise. Returns -1 after five minutes without an end; 98304 kB becomes 96.
double PeakMb(const QString& what, const QString& path, const QString& warmup) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--peak", what, path, warmup});
    if (!child.waitForFinished(300000)) return -1;
    const long kb = child.readAllStandardOutput().trimmed().toLong();
    return kb < 0 ? -1 : kb / 1024.0;
}

// ---------------------------------------------------------------- the catalogue

void CatalogueOpensNothing(const QTemporaryDir& dir, const QString& sample) {
    const QString folder = dir.filePath("catalogue");
    QDir().mkpath(folder);
    for (int i = 0; i < 1000; ++i)
        QFile::copy(sample, folder + QStringLiteral("/picture %1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    // Clears what the previews run earlier in this process have counted. It has to come before the
    // listing starts.
    tk::Picture::Counters() = {};
    const auto t0 = std::chrono::steady_clock::now();
    tk::FolderItem f(folder.toStdString());
    std::vector<std::string> names;
    // Children are numbered from 1, so the last index is Count() itself.
    for (int64_t i = 1; i <= f.Count(); ++i) names.push_back(f.ChildAt(i)->Name()); // as the catalogue does
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("\nCatalogue: listed %zu names of *.jpg files in %.1f ms; pictures opened: %lld (target 0) %s\n",
                names.size(), ms, static_cast<long long>(tk::Picture::Counters().filesOpened),
                tk::Picture::Counters().filesOpened == 0 ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv) {
    // The child branch comes first: it makes its own application object and must not build the
    // fixtures again.
    if (argc == 5 && std::string(argv[1]) == "--peak") {
        QGuiApplication app(argc, argv);
        return PeakChild(argv[2], argv[3], argv[4]);
    }
    // Must be set before the application object exists. A platform already chosen is respected,
    // and the child processes inherit the value.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    tk::EnsureApplicationObject();
    // atoi gives 0 for text that is no number, so such an argument ends up as 3 runs.
    const int iterations = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("no temporary folder\n");
        return 0;
    }
    std::printf("Making %dx%d fixtures in %s ...\n", kWidth, kHeight, qPrintable(dir.path()));
    std::fflush(stdout);
    const QImage scene = Scene(kWidth, kHeight);
    const QImage small = Scene(64, 48);
    struct Format {
        const char* name;
        QString file, warmup;
        bool heif, made;
    };
    std::vector<Format> formats = {
        {"JPEG", dir.filePath("scene.jpg"), dir.filePath("small.jpg"), false, false},
        {"PNG", dir.filePath("scene.png"), dir.filePath("small.png"), false, false},
        {"HEIC", dir.filePath("scene.heic"), dir.filePath("small.heic"), true, false},
    };
    for (Format& f : formats) {
        // Both files are needed: the large one is measured, the small one warms up the child
        // process.
        f.made = f.heif ? WriteHeic(scene, f.file) && WriteHeic(small, f.warmup)
                        : WriteQt(scene, f.file, f.name) && WriteQt(small, f.warmup, f.name);
        std::printf("  %-4s %s\n", f.name,
                    f.made ? qPrintable(QStringLiteral("%1 MB").arg(QFileInfo(f.file).size() / 1048576.0, 0, 'f', 1))
                           : "could not be made (no encoder?), skipped");
    }

    std::printf("\nOne preview: Open + full-size copy + scaled %dx%d draw + ToQImage; median of %d runs, "
                "interleaved with the floors.\n\n",
                kPreview.width(), kPreview.height(), iterations);
    std::printf("%-5s %12s %12s %8s %13s %8s %12s %12s\n", "", "preview ms", "full floor", "a/b", "scaled floor",
                "a/c", "peak MB", "floor peak");
    for (const Format& f : formats) {
        if (!f.made) continue;
        const std::string path = f.file.toStdString();
        const bool jpeg = std::string(f.name) == "JPEG";
        std::vector<double> a, b, c;
        bool ok = true;
        ProgramPreview(path); // page cache and plugins warm for all three
        for (int i = 0; i < iterations; ++i) {
            // Alternating the order keeps whatever one run leaves behind (freed
            // memory, caches) from always falling on the same side.
            auto runA = [&] { a.push_back(Milliseconds([&] { return ProgramPreview(path); }, &ok)); };
            auto runB = [&] { b.push_back(Milliseconds([&] { return FloorFullDecode(path, f.heif); }, &ok)); };
            if (i % 2) {
                runB();
                runA();
            } else {
                runA();
                runB();
            }
            // Only JPEG fills c. For the other formats it stays empty and dashes are printed in
            // its columns.
            if (jpeg) c.push_back(Milliseconds([&] { return FloorScaledDecode(path); }, &ok));
        }
        const double ma = Median(a), mb = Median(b), mc = Median(c);
        // Each peak is one measurement, not a median, taken after the timed runs are over. The
        // floor here is the full decode, for JPEG too.
        const double peak = PeakMb("preview", f.file, f.warmup), floorPeak = PeakMb("floor", f.file, f.warmup);
        std::printf("%-5s %12.1f %12.1f %7.2fx", f.name, ma, mb, ma / mb);
        if (jpeg)
            std::printf(" %13.1f %7.2fx", mc, ma / mc);
        else
            std::printf(" %13s %8s", "-", "-");
        std::printf(" %12.1f %12.1f%s\n", peak, floorPeak, ok ? "" : "   (a result had the wrong size!)");
    }
    // The targets are only printed; the reader compares them with the table. A preview of 120 ms
    // over a floor of 100 ms is just at 1.20.
    std::printf("\nTargets: a/b <= 1.20 per format; JPEG a/c <= 1.50; preview peak well under 96 MB "
                "(one %dx%d picture at 32 bits is %.0f MB).\n",
                kWidth, kHeight, kWidth * double(kHeight) * 4 / 1e6);
    std::printf("Peak: rise of VmHWM over VmRSS in a fresh child process, after a warm-up on a 64x48 file.\n");

    // Relies on JPEG being first in formats, since the copies are all named .jpg.
    if (formats[0].made) CatalogueOpensNothing(dir, formats[0].warmup);
    return 0;
}
