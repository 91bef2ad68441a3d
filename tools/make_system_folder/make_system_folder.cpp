// make_system_folder OUTDIR
// Lays out OUTDIR/Library the way the programs expect a system folder:
// desktop pictures, alert sounds and the CoreAudio system sounds. Takes what
// this machine ships (wallpapers, the freedesktop sound theme) and always adds
// generated pictures and sounds, so there is real content everywhere.
// Existing files are left alone, so a second run only checks.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QPolygonF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <libheif/heif.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Fills the output folder by running each picture or sound through one path: skip it if its target
// exists, otherwise write a hidden partial file beside it and rename that into place. The
// machine's own wallpapers and theme sounds are handled before the generated ones. Pictures are
// painted from seeded random numbers, and sounds are summed from short tables of tones. The
// outcome of each step goes into one global tally, which also decides the exit status. The library
// for HEIC pictures has to be initialised before the picture step and shut down after it.
constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRate = 44100;
constexpr int kMaxWallpapers = 12;

// Counts for the whole run, shared through the global below. A nonzero failed count turns the exit
// status into 1, while present only feeds the closing summary.
struct Tally {
    int created = 0;
    int present = 0;
    int failed = 0;
};
Tally tally;

void note(const char *what, const QString &path)
{
    std::printf("%s: %s\n", what, qPrintable(QDir::toNativeSeparators(path)));
}

// Reports and counts in one step, so a failure should reach it once. A condition that should not
// make the run fail, such as a missing HEVC encoder, is printed directly instead.
void error(const QString &message)
{
    std::fprintf(stderr, "make_system_folder: %s\n", qPrintable(message));
    ++tally.failed;
}

// Asking has a side effect: a hit is added to the tally, so call it once per target.
bool present(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one. The second test makes such a link
    // count as present, so it is left alone too.
    if (info.exists() || info.isSymLink()) {
        ++tally.present;
        return true;
    }
    return false;
}

// Files are written beside their target under a hidden name and renamed at
// the end, so an interrupted run never leaves a truncated file that the next
// run would take as done.
QString partialPath(const QString &target)
{
    // For example, Sounds/Ping.aiff becomes Sounds/.Ping.aiff.partial. Staying in the same folder
    // keeps the final rename within one file system. The suffix no longer tells the file type, so
    // writers have to be given the format explicitly.
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".partial");
}

// Takes over the partial file: it is either renamed to the target or deleted. Failures are counted
// here, so callers can ignore the result and must not report them again.
bool commit(const QString &partial, const QString &target)
{
    // QFile::rename refuses to replace an existing file.
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        error(QStringLiteral("cannot create %1").arg(target));
        return false;
    }
    ++tally.created;
    note("created", target);
    return true;
}

bool makeDir(const QString &path)
{
    // mkpath creates missing parents and also succeeds when the folder is already there, which
    // lets a second run pass. Folders are not counted as created.
    if (QDir().mkpath(path))
        return true;
    error(QStringLiteral("cannot create folder %1").arg(path));
    return false;
}

// ---------------------------------------------------------------- pictures

double frand(std::mt19937 &rng, double lo, double hi)
{
    // The distribution is made anew for each call, so the only lasting state is in rng. Each call
    // advances it: adding, removing or moving one changes the random values that follow in the
    // same picture.
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    // Linear in each channel, alpha included: t = 0 gives a, t = 1 gives b, and a red of 0.2 going
    // to 0.6 is 0.3 at t = 0.25. Keep t within 0..1, since fromRgbF takes no channel outside that
    // range here.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor withAlpha(QColor c, double alpha)
{
    // Replaces the alpha rather than scaling it. The colour is passed by value, so the caller's
    // own stays as it was.
    c.setAlphaF(float(alpha));
    return c;
}

// A horizon line built from a few sine octaves with random phases; ridged
// turns the octaves into sharp peaks for mountains.
struct Skyline {
    // Parallel arrays with one entry per octave. Frequencies are in radians per pixel, so 0.0025
    // means one wave in about 2500 pixels.
    std::vector<double> freq, amp, phase;
    bool ridged = false;

    Skyline(std::mt19937 &rng, int octaves, double baseFreq, bool ridgedShape)
        : ridged(ridgedShape)
    {
        // Each octave is about 2.1 times finer than the last and half as strong, or 0.45 times for
        // ridges. From 0.0025 the frequencies are near 0.0025, 0.00525 and 0.011, each varied by a
        // random factor of 0.8 to 1.25 so that the octaves don't line up.
        double f = baseFreq, a = 1.0;
        for (int i = 0; i < octaves; ++i) {
            freq.push_back(f * frand(rng, 0.8, 1.25));
            amp.push_back(a);
            phase.push_back(frand(rng, 0, 2 * kPi));
            f *= 2.1;
            a *= ridgedShape ? 0.45 : 0.5;
        }
    }

    // 0..1, 1 being the highest point.
    double at(double x) const
    {
        // A weighted mean: dividing by the summed amplitudes keeps the result in 0..1 whatever the
        // number of octaves. At least one octave is needed, or this divides zero by zero.
        double sum = 0, norm = 0;
        for (size_t i = 0; i < freq.size(); ++i) {
            const double s = std::sin(x * freq[i] + phase[i]);
            // Ridged octaves reach 1 where the sine crosses zero and 0 at both its extremes, which
            // gives two sharp peaks per period. The smooth form just maps -1..1 to 0..1.
            sum += amp[i] * (ridged ? std::pow(1.0 - std::fabs(s), 2.0) : 0.5 * (s + 1.0));
            norm += amp[i];
        }
        return sum / norm;
    }
};

// Region below y = base - height * skyline(x), down to the bottom edge.
QPainterPath landPath(const Skyline &line, int w, int h, double base, double height)
{
    // The y axis points down, so base is the lowest the line can reach and base - height the
    // highest: base 700, height 100 and a skyline value of 0.25 give y = 675.
    QPainterPath path;
    path.moveTo(0, h);
    // Samples every 4 pixels. The width of 1920 is a multiple of 4, so the last sample falls
    // exactly on the right edge; with another width the line would stop short and slope down to
    // the corner.
    for (int x = 0; x <= w; x += 4)
        path.lineTo(x, base - height * line.at(x));
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

void fillVertical(QPainter &p, const QRectF &rect,
                  std::initializer_list<std::pair<double, QColor>> stops)
{
    // Stops run from 0 at the top of rect to 1 at its bottom, so they are relative to the area
    // filled and not to the picture. The painter's own brush is left unchanged.
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    for (const auto &[at, colour] : stops)
        g.setColorAt(at, colour);
    p.fillRect(rect, g);
}

// Leaves the painter with no pen and with this gradient as its brush, so the caller has to set a
// brush before its next shape.
void glow(QPainter &p, QPointF centre, double radius, const QColor &colour)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, colour);
    g.setColorAt(1, withAlpha(colour, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// Painted from back to front: sky, sun, clouds, then hills, each covering what lies behind it. The
// sky's 0.64 stop matches the horizon, so the two should be changed together.
void drawSunrise(QPainter &p, int w, int h, std::mt19937 &rng)
{
    const double horizon = h * 0.64;
    fillVertical(p, QRectF(0, 0, w, h),
                 {{0.0, QColor("#3a2056")}, {0.22, QColor("#b2476a")},
                  {0.45, QColor("#f2873f")}, {0.64, QColor("#ffd38a")}, {1.0, QColor("#ffd38a")}});
    // At a height of 1080 the horizon is at 691.2 and the sun's centre 54 pixels above it. With a
    // radius of 59.4, the disc dips about 5 pixels below the horizon.
    const QPointF sun(w * 0.58, horizon - h * 0.05);
    glow(p, sun, h * 0.75, QColor(255, 190, 110, 150));
    glow(p, sun, h * 0.16, QColor(255, 236, 190, 230));
    p.setBrush(QColor("#fff4d6"));
    p.drawEllipse(sun, h * 0.055, h * 0.055);

    // Thin lit cloud bands.
    for (int i = 0; i < 9; ++i) {
        const double y = frand(rng, h * 0.12, horizon * 0.8);
        const double cx = frand(rng, 0, w), len = frand(rng, w * 0.15, w * 0.45);
        // The gradient runs along the band and is transparent at both ends, so the band fades out
        // sideways instead of showing the ends of its rectangle.
        QLinearGradient g(cx - len / 2, 0, cx + len / 2, 0);
        const QColor c = mix(QColor("#ffb27a"), QColor("#ffe3b8"), y / horizon);
        g.setColorAt(0, withAlpha(c, 0));
        g.setColorAt(0.5, withAlpha(c, 0.55));
        g.setColorAt(1, withAlpha(c, 0));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(cx - len / 2, y, len, frand(rng, 4, 14)), 6, 6);
    }

    const QColor far("#c2636a"), nearest("#2a1226");
    for (int i = 0; i < 4; ++i) {
        // t goes from 0 for the farthest hill to 1 for the nearest. With it the colour darkens,
        // the base moves down from 712.8 to 907.2 and the relief grows from 75.6 to 129.6 pixels,
        // at a height of 1080.
        const double t = i / 3.0;
        Skyline hills(rng, 3, 0.0025 + 0.001 * i, false);
        p.setBrush(mix(far, nearest, t));
        p.drawPath(landPath(hills, w, h, horizon + h * 0.02 + t * h * 0.18, h * (0.07 + 0.05 * t)));
    }
}

void drawMountainLake(QPainter &p, int w, int h, std::mt19937 &rng)
{
    const int shore = int(h * 0.66);
    // Everything above the shore goes into an image of its own, so that the same pixels can be
    // flipped for the reflection. The image starts uninitialised; the sky gradient covers all of
    // it.
    QImage upper(w, shore, QImage::Format_RGB32);
    {
        // The inner block ends this painter before the image is drawn and mirrored below. It is a
        // separate painter, so antialiasing and the empty pen have to be set again.
        QPainter q(&upper);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(Qt::NoPen);
        fillVertical(q, QRectF(0, 0, w, shore),
                     {{0.0, QColor("#1d1640")}, {0.5, QColor("#5a3e8e")},
                      {0.85, QColor("#c889c2")}, {1.0, QColor("#f0b9cf")}});
        glow(q, QPointF(w * 0.3, shore * 0.9), h * 0.5, QColor(255, 190, 220, 90));
        for (int i = 0; i < 120; ++i) {
            q.setBrush(QColor(255, 255, 255, int(frand(rng, 40, 200))));
            const double r = frand(rng, 0.6, 1.6);
            q.drawEllipse(QPointF(frand(rng, 0, w), frand(rng, 0, shore * 0.35)), r, r);
        }
        // Listed from far to near, which is the drawing order: each range is lower and darker than
        // the one before it, so the farther peaks stay visible above it.
        const struct { double base, height, freq; QColor top, bottom; } ranges[] = {
            {shore * 0.98, shore * 0.55, 0.004, QColor("#e9b6dd"), QColor("#7d62a8")},
            {shore * 1.0, shore * 0.38, 0.006, QColor("#b487c4"), QColor("#4b3676")},
            {shore * 1.0, shore * 0.16, 0.01, QColor("#3b2a5c"), QColor("#21173a")},
        };
        for (const auto &r : ranges) {
            Skyline ridge(rng, 5, r.freq, true);
            QLinearGradient g(0, r.base - r.height, 0, r.base);
            g.setColorAt(0, r.top);
            g.setColorAt(1, r.bottom);
            q.setBrush(g);
            q.drawPath(landPath(ridge, w, shore, r.base, r.height));
        }
    }
    p.drawImage(0, 0, upper);

    // The lake mirrors the scene, darker, broken by ripples.
    const QImage mirrored = upper.mirrored(false, true);
    // The top of the flipped image is the strip just above the shore. At 1080 the shore is at 712,
    // so the lake takes 368 rows unscaled. This needs the lake to be no taller than the upper
    // part.
    p.drawImage(QRectF(0, shore, w, h - shore), mirrored, QRectF(0, 0, w, h - shore));
    // The tint gets more opaque downwards, from alpha 90 to 220, so the reflection is clearest at
    // the shore and fades towards the viewer.
    fillVertical(p, QRectF(0, shore, w, h - shore),
                 {{0.0, QColor(40, 20, 70, 90)}, {1.0, QColor(20, 10, 40, 220)}});
    for (int i = 0; i < 140; ++i) {
        // The power crowds ripples towards the shore: a draw of 0.5 becomes about 0.33. Ripples
        // lower down are up to twice as long and also thicker, which gives the water depth.
        const double y = shore + std::pow(frand(rng, 0, 1), 1.6) * (h - shore);
        const double len = frand(rng, 30, 260) * (1 + (y - shore) / (h - shore));
        p.setBrush(QColor(255, 220, 240, int(frand(rng, 20, 70))));
        p.drawRect(QRectF(frand(rng, -50, w), y, len, 1.5 + (y - shore) / 150.0));
    }
}

void drawDunes(QPainter &p, int w, int h, std::mt19937 &rng)
{
    fillVertical(p, QRectF(0, 0, w, h),
                 {{0.0, QColor("#f3d9a6")}, {0.45, QColor("#f7e6c2")}, {1.0, QColor("#f1c27d")}});
    glow(p, QPointF(w * 0.78, h * 0.2), h * 0.45, QColor(255, 250, 230, 200));

    const int layers = 6;
    for (int i = 0; i < layers; ++i) {
        const double t = i / double(layers - 1);
        // Each layer starts lower and is taller than the last. The base of the nearest one is at
        // 1.02 h, just below the picture, so only its upper part can be seen.
        const double base = h * (0.42 + 0.12 * i);
        Skyline crest(rng, 3, 0.0018 + 0.0006 * i, false);
        const double height = h * (0.08 + 0.04 * i);
        const QPainterPath body = landPath(crest, w, h, base, height);

        // Light from the right: the sunlit face gets lighter towards the
        // crest, the far side falls into shadow.
        const QColor lit = mix(QColor("#f6d39a"), QColor("#e9a552"), t);
        const QColor shade = mix(QColor("#d9a56e"), QColor("#9c5a2a"), t);
        QLinearGradient g(0, base - height, w * 0.15, base + h * 0.2);
        g.setColorAt(0, lit);
        g.setColorAt(1, shade);
        p.setBrush(g);
        p.drawPath(body);

        // The lee side: the same crest shifted downwind and lower, so only a
        // band below the ridge stays in the light.
        QPainterPath lee;
        lee.moveTo(0, h);
        for (int x = 0; x <= w; x += 4)
            lee.lineTo(x, base + height * 0.3 - height * crest.at(x + w * 0.05));
        lee.lineTo(w, h);
        lee.closeSubpath();
        p.setBrush(withAlpha(shade.darker(120), 0.45));
        // The shifted crest can rise above the dune's own line where the ground climbs steeply.
        // The intersection cuts that part off, so no shadow is painted on the sky or on the dune
        // behind.
        p.drawPath(lee.intersected(body));
    }
}

void drawAurora(QPainter &p, int w, int h, std::mt19937 &rng)
{
    fillVertical(p, QRectF(0, 0, w, h),
                 {{0.0, QColor("#02060f")}, {0.6, QColor("#06202c")}, {1.0, QColor("#0b3140")}});
    for (int i = 0; i < 700; ++i) {
        // Cubing favours small stars: a draw of 0.5 gives a radius of 0.625, while the largest
        // come near 2.2.
        const double r = std::pow(frand(rng, 0, 1), 3) * 1.8 + 0.4;
        p.setBrush(QColor(220, 235, 255, int(frand(rng, 50, 230))));
        p.drawEllipse(QPointF(frand(rng, 0, w), frand(rng, 0, h * 0.8)), r, r);
    }

    // Light is added to what is already there, so ribbons brighten the sky and each other where
    // they cross. The mode stays on the painter until it is set back below.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    const struct { double base, height, alpha; QColor low, high; } ribbons[] = {
        {h * 0.55, h * 0.38, 0.10, QColor("#36f5a0"), QColor("#5a6cff")},
        {h * 0.48, h * 0.30, 0.13, QColor("#3dffb8"), QColor("#b24cff")},
        {h * 0.62, h * 0.22, 0.09, QColor("#7dffcf"), QColor("#2fb7ff")},
    };
    for (const auto &r : ribbons) {
        Skyline curve(rng, 3, 0.002, false);
        Skyline curtain(rng, 4, 0.02, false);
        // Strips are as wide as the step, so they meet without overlapping. An overlap would be
        // added twice in this mode and show as bright lines.
        for (int x = 0; x < w; x += 3) {
            const double y = r.base - h * 0.25 * curve.at(x);
            // The curtain value scales each strip to between 0.4 and 1.3 of the ribbon's height.
            // The gradient then runs upwards: clear at the lower edge, brightest at 8 percent, and
            // fading into the second colour at the top.
            const double len = r.height * (0.4 + 0.9 * curtain.at(x));
            QLinearGradient g(0, y, 0, y - len);
            g.setColorAt(0, withAlpha(r.low, 0));
            g.setColorAt(0.08, withAlpha(r.low, r.alpha * 1.6));
            g.setColorAt(0.45, withAlpha(r.low, r.alpha));
            g.setColorAt(1, withAlpha(r.high, 0));
            p.fillRect(QRectF(x, y - len, 3, len), g);
        }
    }
    // Has to come before the hills and trees. In additive mode their dark colours would hardly
    // change the sky behind them, and the aurora would shine through.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Snowy hills and a dark tree line in front.
    Skyline hills(rng, 3, 0.003, false);
    QLinearGradient snow(0, h * 0.78, 0, h);
    snow.setColorAt(0, QColor("#3f6f82"));
    snow.setColorAt(1, QColor("#0c2230"));
    p.setBrush(snow);
    p.drawPath(landPath(hills, w, h, h * 0.92, h * 0.12));
    p.setBrush(QColor("#030a10"));
    // Starts and ends outside the picture, so trees are also cut by its edges rather than stopping
    // short of them.
    for (double x = -20; x < w + 20; x += frand(rng, 8, 22)) {
        // The lookup is clamped to the drawn hill line, as x can lie outside it. The added 30
        // pixels set the foot below the crest, so trees stand on the slope and not on its outline.
        const double ground = h * 0.92 - h * 0.12 * hills.at(std::clamp(x, 0.0, double(w))) + 30;
        const double th = frand(rng, 40, 130), tw = th * 0.28;
        QPolygonF tree;
        tree << QPointF(x, ground - th) << QPointF(x + tw / 2, ground) << QPointF(x - tw / 2, ground);
        p.drawPolygon(tree);
    }
}

void drawGraphite(QPainter &p, int w, int h, std::mt19937 &rng)
{
    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, QColor("#868b93"));
    bg.setColorAt(1, QColor("#3c4047"));
    p.fillRect(QRect(0, 0, w, h), bg);

    for (int i = 0; i < 14; ++i) {
        // Centres may lie up to a tenth of the picture outside each edge, so some shapes are cut
        // off.
        const QPointF c(frand(rng, -0.1, 1.1) * w, frand(rng, -0.1, 1.1) * h);
        const double r = frand(rng, 0.12, 0.45) * h;
        QLinearGradient g(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
        const int grey = int(frand(rng, 90, 200));
        g.setColorAt(0, QColor(grey, grey, grey + 8, 90));
        g.setColorAt(1, QColor(grey / 3, grey / 3, grey / 3 + 4, 40));
        p.setBrush(g);
        if (i % 3 == 0) {
            // Moving the origin to c makes the rectangle turn around its own centre. The restore
            // below undoes both steps, or the shapes that follow would be drawn shifted and
            // rotated.
            p.save();
            p.translate(c);
            p.rotate(frand(rng, -30, 30));
            p.drawRoundedRect(QRectF(-r, -r * 0.6, 2 * r, 1.2 * r), r * 0.25, r * 0.25);
            p.restore();
        } else {
            p.drawEllipse(c, r, r);
        }
    }
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i) {
        p.setPen(QPen(QColor(230, 232, 236, int(frand(rng, 40, 110))), frand(rng, 1.5, 4)));
        const double r = frand(rng, 0.2, 0.6) * h;
        // drawArc counts in sixteenths of a degree: a start of 90 degrees is passed as 1440. The
        // rectangle is the one around the full circle, so it is r on each side of the centre.
        p.drawArc(QRectF(frand(rng, 0, w) - r, frand(rng, 0, h) - r, 2 * r, 2 * r),
                  int(frand(rng, 0, 360)) * 16, int(frand(rng, 60, 200)) * 16);
    }
    // Puts back the empty pen that render() sets up for the drawing functions.
    p.setPen(Qt::NoPen);
}

void drawGlacier(QPainter &p, int w, int h, std::mt19937 &rng)
{
    const double waterline = h * 0.72;
    fillVertical(p, QRectF(0, 0, w, waterline),
                 {{0.0, QColor("#9fd3ec")}, {0.6, QColor("#d6eef8")}, {1.0, QColor("#f1fafd")}});
    glow(p, QPointF(w * 0.25, h * 0.15), h * 0.4, QColor(255, 255, 255, 170));

    // Ice shelves: jagged tops, faces shading from white to deep cyan.
    const struct { double top, jag; QColor face, foot; } shelves[] = {
        {waterline - h * 0.30, h * 0.10, QColor("#f4fbff"), QColor("#9ad2e6")},
        {waterline - h * 0.20, h * 0.07, QColor("#e3f5fb"), QColor("#5fb3d3")},
        {waterline - h * 0.11, h * 0.05, QColor("#ffffff"), QColor("#3f9cc2")},
    };
    for (const auto &s : shelves) {
        QPolygonF ice;
        // The outline starts and ends on the waterline 10 pixels outside the picture, so its
        // upright sides are not visible.
        ice << QPointF(-10, waterline);
        double x = -10;
        while (x < w + 10) {
            ice << QPointF(x, s.top - frand(rng, 0, s.jag));
            x = std::min(x + frand(rng, 30, 140), w + 10.0);
            // min() returns the limit itself, so the exact comparison holds. This adds a last top
            // point at the right end, after which the loop stops; without it the ice would slope
            // from its last tooth down to the waterline.
            if (x == w + 10.0)
                ice << QPointF(x, s.top - frand(rng, 0, s.jag));
        }
        ice << QPointF(w + 10, waterline);
        QLinearGradient g(0, s.top - s.jag, 0, waterline);
        g.setColorAt(0, s.face);
        g.setColorAt(1, s.foot);
        p.setBrush(g);
        p.drawPolygon(ice);
        // Vertical cracks give the faces some structure.
        for (int i = 0; i < 40; ++i) {
            const double cx = frand(rng, 0, w);
            // The ice edge lies at or above s.top and cracks begin at or below it, so no crack
            // sticks out into the sky.
            const double top = s.top + frand(rng, 0, s.jag);
            QLinearGradient g(0, top, 0, waterline);
            g.setColorAt(0, QColor(80, 170, 210, 0));
            g.setColorAt(1, QColor(80, 170, 210, int(frand(rng, 20, 50))));
            p.setBrush(g);
            p.drawRect(QRectF(cx, top, frand(rng, 1.5, 5), waterline - top));
        }
    }

    fillVertical(p, QRectF(0, waterline, w, h - waterline),
                 {{0.0, QColor("#6cc0dc")}, {1.0, QColor("#2a7fa6")}});
    for (int i = 0; i < 110; ++i) {
        const double y = waterline + std::pow(frand(rng, 0, 1), 1.4) * (h - waterline);
        p.setBrush(QColor(235, 250, 255, int(frand(rng, 30, 110))));
        p.drawRoundedRect(QRectF(frand(rng, -40, w), y, frand(rng, 40, 300), 2 + (y - waterline) / 90),
                          2, 2);
    }
}

void drawOceanWaves(QPainter &p, int w, int h, std::mt19937 &rng)
{
    const double horizon = h * 0.3;
    fillVertical(p, QRectF(0, 0, w, h),
                 {{0.0, QColor("#3d7fc4")}, {0.3, QColor("#bfe0f5")}, {1.0, QColor("#bfe0f5")}});
    glow(p, QPointF(w * 0.7, horizon * 0.55), h * 0.25, QColor(255, 255, 240, 150));

    const int bands = 11;
    for (int i = 0; i < bands; ++i) {
        const double t = i / double(bands - 1);
        // The power packs the bands near the horizon and spreads them towards the viewer: at a
        // height of 1080 the first base is at 330, the middle one near 597 and the last at 1086,
        // just under the picture, where only its crests show.
        const double base = horizon + (h - horizon) * std::pow(t, 1.5) + 6;
        const double amp = 6 + 60 * t * t;
        // Waves get longer as they come nearer: k falls from 0.03 to about 0.0086, so the
        // wavelength grows from about 209 to 733 pixels. The second wave's factor of 2.7 is not a
        // whole number, so the crests don't all look alike.
        const double k = 0.012 / (0.4 + t), phase = frand(rng, 0, 2 * kPi);
        const double k2 = k * 2.7, phase2 = frand(rng, 0, 2 * kPi);
        auto crest = [&](double x) {
            // Sharpened sine: narrow crests, wide troughs.
            const double s = 0.5 * (1 + std::sin(x * k + phase));
            return base - amp * (std::pow(s, 2.2) + 0.25 * std::sin(x * k2 + phase2));
        };
        QPainterPath wave;
        wave.moveTo(0, h);
        for (int x = 0; x <= w; x += 4)
            wave.lineTo(x, crest(x));
        wave.lineTo(w, h);
        wave.closeSubpath();

        const QColor top = mix(QColor("#2d7ab8"), QColor("#0e4f8c"), t);
        const QColor deep = mix(QColor("#164f86"), QColor("#06264d"), t);
        QLinearGradient g(0, base - amp, 0, base + amp * 3 + 40);
        g.setColorAt(0, top);
        g.setColorAt(1, deep);
        p.setBrush(g);
        p.drawPath(wave);

        // A separate open path along the crest. Stroking the wave's closed path would also draw
        // lines down its sides and along the bottom.
        QPainterPath foam;
        for (int x = 0; x <= w; x += 4)
            x == 0 ? foam.moveTo(x, crest(x)) : foam.lineTo(x, crest(x));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(230, 245, 255, int(60 + 120 * t)), 1 + 4 * t));
        p.drawPath(foam);
        // Without this the next band's fill would be outlined with this band's foam pen.
        p.setPen(Qt::NoPen);
    }
}

void drawForest(QPainter &p, int w, int h, std::mt19937 &rng)
{
    fillVertical(p, QRectF(0, 0, w, h),
                 {{0.0, QColor("#d8ead0")}, {0.5, QColor("#a9cf9f")}, {1.0, QColor("#5f8f5c")}});
    glow(p, QPointF(w * 0.35, h * 0.1), h * 0.6, QColor(255, 255, 230, 140));

    const int layers = 5;
    for (int i = 0; i < layers; ++i) {
        const double t = i / double(layers - 1);
        const QColor tree = mix(QColor("#8dbb86"), QColor("#123a22"), t);
        const double ground = h * (0.45 + 0.13 * i);
        // Scales both the size and the spacing of the trees: those in the farthest layer are 45 to
        // 100 pixels tall, those in the nearest 126 to 280.
        const double scale = 0.5 + 0.9 * t;
        Skyline hill(rng, 2, 0.002, false);
        p.setBrush(tree);
        p.drawPath(landPath(hill, w, h, ground, h * 0.04));
        for (double x = -40; x < w + 40; x += frand(rng, 14, 34) * scale) {
            const double th = frand(rng, 90, 200) * scale, tw = th * 0.34;
            // Clamped because trees also start outside the picture. The 4 extra pixels sink the
            // foot into the hill so that no gap shows beneath it.
            const double foot = ground - h * 0.04 * hill.at(std::clamp(x, 0.0, double(w))) + 4;
            // Three stacked tiers make a pine.
            for (int tier = 0; tier < 3; ++tier) {
                // For a tree 100 high and 34 wide, measured up from the foot, the tiers span 100
                // to 45, 78 to 23 and 56 to 1, with half widths of 9.35, 13.6 and 17.85. Each
                // begins above the end of the one before, so they overlap into one outline.
                const double top = foot - th + tier * th * 0.22;
                const double bottom = foot - th * (0.45 - 0.22 * tier);
                const double half = tw * (0.55 + 0.25 * tier) / 2;
                QPolygonF tri;
                tri << QPointF(x, top) << QPointF(x + half, bottom) << QPointF(x - half, bottom);
                p.drawPolygon(tri);
            }
            p.drawRect(QRectF(x - tw * 0.05, foot - th * 0.25, tw * 0.1, th * 0.25));
        }
        // Mist settles in front of each layer but the nearest.
        if (i < layers - 1)
            fillVertical(p, QRectF(0, ground - h * 0.05, w, h * 0.18),
                         {{0.0, QColor(220, 236, 214, 0)}, {0.6, QColor(220, 236, 214, 110)},
                          {1.0, QColor(220, 236, 214, 0)}});
    }
}

// One generated picture. The suffix of the name picks the file format, and the fixed seed makes
// the drawing repeatable. A drawing function can count on an antialiased painter without a pen.
struct Picture {
    const char *name;
    unsigned seed;
    void (*draw)(QPainter &, int, int, std::mt19937 &);
};

// Each has its own dominant colour, so they are easy to tell apart in a preview.
const Picture kPictures[] = {
    {"Sunrise.jpg", 11, drawSunrise},          // orange
    {"Mountain Lake.jpg", 23, drawMountainLake}, // violet
    {"Dunes.png", 5, drawDunes},               // sand
    {"Aurora.png", 7, drawAurora},             // night teal
    {"Graphite.jpg", 3, drawGraphite},         // grey
    {"Glacier.png", 19, drawGlacier},          // pale cyan
    {"Ocean Waves.heic", 13, drawOceanWaves},  // blue
    {"Forest.heic", 17, drawForest},           // green
};

QImage render(const Picture &picture)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it gets a defined background before the painter
    // starts.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Each picture has a generator of its own, so skipping one that already exists does not change
    // how the others look.
    std::mt19937 rng(picture.seed);
    picture.draw(p, kWidth, kHeight, rng);
    return image;
}

// Lets libheif write through a QFile, which handles the path the way the rest of the program does.
// The file arrives as the userdata pointer given to heif_context_write.
struct HeifWriter {
    static heif_error write(heif_context *, const void *data, size_t size, void *userdata)
    {
        auto *file = static_cast<QFile *>(userdata);
        // A short write counts as a failure. The messages are literals because libheif keeps only
        // the pointer, so the text has to outlive this call.
        if (file->write(static_cast<const char *>(data), qint64(size)) == qint64(size))
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
        return heif_error{heif_error_Encoding_error, heif_suberror_Cannot_write_output_data,
                          "write failed"};
    }
};

// Returns false with message set on failure.
bool writeHeic(const QImage &source, const QString &path, QString &message)
{
    // Runs as a chain in which each step depends on ok, so that a failure anywhere still reaches
    // the single cleanup at the end. RGB888 matches the three interleaved bytes per pixel that the
    // libheif image is created with.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_context *ctx = heif_context_alloc();
    // These start as null so that the cleanup can tell which of them were actually made when an
    // early step fails.
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    heif_error err = heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    bool ok = err.code == heif_error_Ok;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 82);
        err = heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                                heif_chroma_interleaved_RGB, &image);
        ok = err.code == heif_error_Ok;
    }
    if (ok) {
        err = heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
        ok = err.code == heif_error_Ok;
    }
    if (ok) {
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Copied row by row, since both sides may pad their rows differently. Only the 3 bytes per
        // pixel are taken, 5760 for a width of 1920, and the stride moves to the next row of the
        // plane.
        for (int y = 0; y < rgb.height(); ++y)
            std::copy_n(rgb.constScanLine(y), rgb.width() * 3, plane + size_t(y) * stride);
        err = heif_context_encode_image(ctx, image, encoder, nullptr, nullptr);
        ok = err.code == heif_error_Ok;
    }
    if (ok) {
        // The file lives in this block, so it is closed on leaving it, before the caller renames
        // it.
        QFile file(path);
        heif_writer writer{1, &HeifWriter::write};
        ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (ok) {
            err = heif_context_write(ctx, &writer, &file);
            ok = err.code == heif_error_Ok;
        } else {
            message = file.errorString();
        }
    }
    // When the file can't be opened, err still holds the success of the encoding, so the text from
    // QFile is kept. Any other failure takes libheif's text.
    if (!ok && message.isEmpty())
        message = QString::fromUtf8(err.message ? err.message : "unknown error");
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(ctx);
    return ok;
}

void makePictures(const QString &dir)
{
    // Asked once, up front. The answer depends on the codecs libheif has at run time, so HEVC may
    // be missing on some machines.
    const bool heic = heif_have_encoder_for_format(heif_compression_HEVC);
    bool heicNoted = false;
    for (const Picture &picture : kPictures) {
        const QString target = dir + QLatin1Char('/') + QString::fromUtf8(picture.name);
        if (present(target))
            continue;
        const bool isHeic = target.endsWith(QLatin1String(".heic"));
        // A missing encoder is a skip and not a failure, so the exit status can still be 0. The
        // check for an existing target comes first, so a HEIC picture already there is counted as
        // present even without an encoder.
        if (isHeic && !heic) {
            if (!heicNoted)
                std::printf("no HEVC encoder available; skipping HEIC pictures\n");
            heicNoted = true;
            continue;
        }
        const QString partial = partialPath(target);
        // Clears what an interrupted run may have left under this name.
        QFile::remove(partial);
        const QImage image = render(picture);
        QString message;
        bool ok;
        if (isHeic) {
            ok = writeHeic(image, partial, message);
        } else {
            // The format is named because QImage would otherwise guess it from the suffix, which
            // is .partial here. JPEG gets quality 90; -1 leaves PNG at its default.
            const char *format = target.endsWith(QLatin1String(".png")) ? "PNG" : "JPG";
            ok = image.save(partial, format, format[0] == 'J' ? 90 : -1);
            message = QStringLiteral("image writer failed");
        }
        if (ok)
            commit(partial, target);
        else {
            QFile::remove(partial);
            error(QStringLiteral("cannot write %1: %2").arg(target, message));
        }
    }
}

// KDE-style wallpaper packages name their files after the size
// (Name/contents/images/1920x1080.png); the package folder is the real name.
QString wallpaperName(const QFileInfo &file)
{
    // A file such as Name/contents/images/1920x1080.png becomes Name.png. A file whose base name
    // isn't a plain size keeps its own name. The expression is static, so it is compiled only
    // once.
    static const QRegularExpression sizeName(QStringLiteral("^\\d+x\\d+$"));
    if (!sizeName.match(file.completeBaseName()).hasMatch())
        return file.fileName();
    QDir dir = file.dir();
    // Climbs past the package's inner folders to the first one with another name, and stops at the
    // root if there is none.
    while (dir.dirName() == QLatin1String("images") || dir.dirName() == QLatin1String("contents"))
        if (!dir.cdUp())
            break;
    return dir.dirName() + QLatin1Char('.') + file.suffix().toLower();
}

void copyWallpapers(const QString &dir)
{
    const QStringList roots = {QStringLiteral("/usr/share/backgrounds"),
                               QStringLiteral("/usr/share/wallpapers"),
                               QStringLiteral("/usr/share/images/desktop-base")};
    // Lower-case names already spoken for. It starts with the generated pictures' names, so a
    // wallpaper can't take the place of one of them, and names that differ only in case count as
    // the same.
    QSet<QString> taken;
    for (const Picture &picture : kPictures)
        taken.insert(QString::fromUtf8(picture.name).toLower());
    // Real files before links, so a picture keeps its own name rather than an
    // alias's (desktop-base is mostly links to its themes' files).
    QStringList files, links;
    for (const QString &root : roots) {
        QStringList found;
        // A root that doesn't exist yields no files, so machines without these folders need no
        // special case.
        QDirIterator it(root, {QStringLiteral("*.jpg"), QStringLiteral("*.png")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        // The iterator promises no order. Sorting keeps the choice of the first few wallpapers the
        // same from run to run, as long as the folders don't change.
        found.sort();
        for (const QString &path : found)
            (QFileInfo(path).isSymLink() ? links : files) << path;
    }
    files << links;

    QSet<QString> seen;
    int chosen = 0;
    for (const QString &path : files) {
        if (chosen >= kMaxWallpapers)
            return;
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        const QString name = wallpaperName(info);
        // The canonical path is empty for a dangling link. Otherwise it is the real file, so a
        // picture reached again through a link is not copied twice. When two files share a name,
        // the first one wins.
        if (canonical.isEmpty() || seen.contains(canonical) || taken.contains(name.toLower()))
            continue;
        // Screenshots and thumbnails inside wallpaper packages are not wallpapers.
        const QSize size = QImageReader(path).size();
        // An unreadable image reports an invalid size of -1 by -1, so this test drops it as well.
        if (size.width() < 1280 || size.height() < 720)
            continue;
        seen.insert(canonical);
        taken.insert(name.toLower());
        // Counted before the check for an existing target, so wallpapers from an earlier run use
        // up their places. Otherwise a second run would skip the first 12 and copy up to 12 more.
        ++chosen;
        const QString target = dir + QLatin1Char('/') + name;
        if (present(target))
            continue;
        const QString partial = partialPath(target);
        // QFile::copy refuses to overwrite, so a leftover partial file would make the copy fail.
        QFile::remove(partial);
        if (QFile::copy(path, partial))
            commit(partial, target);
        else
            error(QStringLiteral("cannot copy %1").arg(path));
    }
}

// ---------------------------------------------------------------- sounds

enum class Wave { Sine, Triangle, Square, Organ, Bell, Marimba, Noise };

// One note or burst of noise. The tables fill it by position, so new fields belong at the end: {0,
// 0.5, 1400, 500, W::Noise, 1, 4, 0.09} is half a second of noise gliding from 1400 to 500 Hz with
// level 1, decay 4 and a 0.09 s attack.
struct Tone {
    double start, length;  // seconds
    // Both have to be above zero, since the glide raises their ratio to a power. Equal values hold
    // the pitch.
    double f0, f1;         // Hz, glides exponentially from f0 to f1
    Wave wave = Wave::Sine;
    // Relative to the other tones of the same sound only, as the finished mix is scaled to a fixed
    // peak.
    double amp = 1.0;
    // A decay of 6 brings the level down to about 37 percent after a sixth of a second.
    double decay = 6.0;    // 1/s, 0 holds the level
    double attack = 0.004; // s
    double tremolo = 0.0;  // Hz
};

// One sound file. The tones may overlap and are added together; the suffix of the name decides the
// container format.
struct Sound {
    const char *name;
    std::vector<Tone> tones;
};

std::vector<float> synthesise(const std::vector<Tone> &tones)
{
    // The sound lasts until its latest tone ends, whatever order the tones are listed in.
    double end = 0;
    for (const Tone &t : tones)
        end = std::max(end, t.start + t.length);
    std::vector<double> mixbuf(size_t(end * kRate) + 1, 0.0);
    // A fixed seed, so noise sounds come out the same on a rerun. The tones of one sound share the
    // generator, and each noise tone continues where the last one stopped.
    std::mt19937 rng(1);
    std::normal_distribution<double> white(0.0, 1.0);

    for (const Tone &t : tones) {
        const size_t first = size_t(t.start * kRate);
        const size_t count = size_t(t.length * kRate);
        double phase = 0, low = 0, band = 0;
        // Start and length are rounded down separately; the second test keeps the index inside the
        // buffer whatever the rounding gives.
        for (size_t i = 0; i < count && first + i < mixbuf.size(); ++i) {
            const double s = double(i) / kRate;
            // Equal times give equal ratios, which the ear hears as a steady glide: from 500 to
            // 1000 Hz, the halfway point is about 707 Hz and not 750.
            const double f = t.f0 * std::pow(t.f1 / t.f0, s / t.length);
            // The phase is summed up sample by sample. Computing it as frequency times time would
            // give a wrong pitch while the frequency glides.
            phase += 2 * kPi * f / kRate;
            // Rises in a straight line to 1 during the attack, then decays exponentially from
            // there. An attack of 0 skips the first branch, so nothing is divided by zero.
            double env = s < t.attack ? s / t.attack : std::exp(-t.decay * (s - t.attack));
            const double tail = t.length - s;
            if (tail < 0.01)
                env *= tail / 0.01; // no click at the end
            // Swings the level between 0.1 and 1.0, so the tone pulses without going fully silent.
            if (t.tremolo > 0)
                env *= 0.55 + 0.45 * std::sin(2 * kPi * t.tremolo * s);
            double v = 0;
            // Apart from the noise, each shape stays within -1..1. Those built from partials are
            // divided by the sum of their weights, such as 1 + 0.5 + 0.3 = 1.8 for the organ, so
            // amp means about the same for each.
            switch (t.wave) {
            case Wave::Sine:
                v = std::sin(phase);
                break;
            case Wave::Triangle:
                // asin(sin) folds the phase into a straight-sided wave between -pi/2 and pi/2; the
                // factor scales it to -1..1.
                v = std::asin(std::sin(phase)) * 2 / kPi;
                break;
            case Wave::Square:
                // A sine driven into tanh, which flattens its tops but rounds the corners, so it
                // sounds less harsh than a true square wave.
                v = std::tanh(3 * std::sin(phase)) * 0.7;
                break;
            case Wave::Organ:
                v = (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase)) / 1.8;
                break;
            case Wave::Bell:
                // Inharmonic partials that die away faster than the fundamental.
                v = (std::sin(phase) + 0.6 * env * std::sin(2.76 * phase)
                     + 0.35 * env * env * std::sin(5.4 * phase)
                     + 0.2 * env * env * env * std::sin(8.93 * phase)) / 2.15;
                break;
            case Wave::Marimba:
                v = (std::sin(phase) + 0.5 * std::exp(-40 * s) * std::sin(4 * phase)
                     + 0.2 * std::exp(-60 * s) * std::sin(10 * phase)) / 1.7;
                break;
            case Wave::Noise: {
                // State-variable band-pass around f.
                const double fc = 2 * std::sin(kPi * std::min(f, kRate / 6.0) / kRate);
                const double q = 0.35;
                // low and band carry the filter's state from one sample to the next, and each of
                // the three updates uses the value just computed. Changing their order changes the
                // filter.
                low += fc * band;
                const double high = white(rng) - low - q * band;
                band += fc * high;
                v = band * 0.8;
                break;
            }
            }
            mixbuf[first + i] += t.amp * env * v;
        }
    }

    double peak = 0;
    for (double v : mixbuf)
        peak = std::max(peak, std::fabs(v));
    // Scales the loudest sample to 0.8, which leaves headroom: a peak of 1.6 gives a gain of 0.5.
    // A silent mix gets a gain of 0 instead of a division by zero.
    const double gain = peak > 0 ? 0.8 / peak : 0;
    std::vector<float> out(mixbuf.size());
    for (size_t i = 0; i < mixbuf.size(); ++i)
        out[i] = float(mixbuf[i] * gain);
    return out;
}

bool writeSound(const std::vector<float> &samples, const QString &path, int format)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    // The caller passes only the container, AIFF or CAF; the sample type is added here. libsndfile
    // converts the floats to 16-bit integers while writing.
    info.format = format | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const bool ok = sf_writef_float(file, samples.data(), sf_count_t(samples.size()))
                    == sf_count_t(samples.size());
    // The close stands first so that it runs even after a failed write. Its own result matters
    // too, as finishing the file can fail.
    return sf_close(file) == 0 && ok;
}

void makeSounds(const QString &dir, const std::vector<Sound> &sounds)
{
    // makeDir has already counted the failure, so the whole group is left out with a single error.
    if (!makeDir(dir))
        return;
    for (const Sound &sound : sounds) {
        const QString target = dir + QLatin1Char('/') + QString::fromUtf8(sound.name);
        if (present(target))
            continue;
        // Anything that isn't .caf is written as AIFF, which covers both .aif and .aiff. The
        // format is taken from the target because the partial file has another suffix.
        const int format = target.endsWith(QLatin1String(".caf")) ? SF_FORMAT_CAF : SF_FORMAT_AIFF;
        const QString partial = partialPath(target);
        QFile::remove(partial);
        if (writeSound(synthesise(sound.tones), partial, format))
            commit(partial, target);
        else {
            QFile::remove(partial);
            error(QStringLiteral("cannot write %1: %2").arg(target, QString::fromUtf8(sf_strerror(nullptr))));
        }
    }
}

// Keeps the source's sample rate and channel count and changes only the container and the sample
// type. On failure the target may be left half written; the caller removes it.
bool convertToAiff(const QString &source, const QString &target)
{
    SF_INFO in{};
    SNDFILE *reader = sf_open(QFile::encodeName(source).constData(), SFM_READ, &in);
    if (!reader)
        return false;
    SF_INFO out{};
    out.samplerate = in.samplerate;
    out.channels = in.channels;
    out.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE *writer = sf_open(QFile::encodeName(target).constData(), SFM_WRITE, &out);
    if (!writer) {
        sf_close(reader);
        return false;
    }
    // Decoded audio can go slightly beyond full scale. Clipping holds such samples at the limit;
    // without it they could wrap around to the opposite sign and crackle.
    sf_command(writer, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Sized in frames times channels, as one frame holds a sample for each channel: 8192 floats
    // for stereo.
    std::vector<float> buffer(4096 * size_t(in.channels));
    bool ok = true;
    sf_count_t frames;
    while (ok && (frames = sf_readf_float(reader, buffer.data(), 4096)) > 0)
        ok = sf_writef_float(writer, buffer.data(), frames) == frames;
    // The loop also ends when reading fails, since that returns no frames either. The reader's
    // error state tells the two apart and has to be asked for before the reader is closed.
    ok = sf_error(reader) == SF_ERR_NO_ERROR && ok;
    sf_close(reader);
    return sf_close(writer) == 0 && ok;
}

void convertSoundTheme(const QString &dir)
{
    const QDir theme(QStringLiteral("/usr/share/sounds/freedesktop/stereo"));
    // A missing theme folder gives an empty list. In name order bell.oga comes before bell.wav;
    // both would become bell.aiff, so the first is converted and the second is then counted as
    // present.
    const QFileInfoList files = theme.entryInfoList(
        {QStringLiteral("*.oga"), QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString target = dir + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".aiff");
        if (present(target))
            continue;
        const QString partial = partialPath(target);
        QFile::remove(partial);
        if (convertToAiff(file.filePath(), partial))
            commit(partial, target);
        else {
            QFile::remove(partial);
            error(QStringLiteral("cannot convert %1: %2")
                      .arg(file.filePath(), QString::fromUtf8(sf_strerror(nullptr))));
        }
    }
}

// Notes, for readability of the tables below.
constexpr double C5 = 523.25, D5 = 587.33, E5 = 659.26, G5 = 783.99, A5 = 880.0;
constexpr double C6 = 1046.5, D6 = 1174.66, E6 = 1318.51, G6 = 1567.98;

std::vector<Sound> alertSounds()
{
    using W = Wave;
    // In Hero the notes start 0.1 s apart but last 0.15 s, so each overlaps the next. Morse has a
    // decay of 0, which holds each beep level, with 40 ms of silence between them.
    return {
        {"Basso.aiff", {{0, 0.6, 98, 90, W::Organ, 1, 4}, {0, 0.6, 196, 180, W::Square, 0.3, 7}}},
        {"Blow.aiff", {{0, 0.5, 1400, 500, W::Noise, 1, 4, 0.09}}},
        {"Bottle.aiff", {{0, 0.45, 410, 430, W::Sine, 1, 5, 0.03},
                         {0, 0.45, 420, 420, W::Noise, 0.25, 6, 0.02}}},
        {"Frog.aiff", {{0, 0.13, 190, 150, W::Square, 1, 8, 0.01, 48},
                       {0.17, 0.15, 175, 135, W::Square, 1, 8, 0.01, 48}}},
        {"Funk.aiff", {{0, 0.3, 330, 196, W::Square, 1, 8}, {0.12, 0.33, 262, 220, W::Triangle, 0.8, 7}}},
        {"Glass.aiff", {{0, 0.8, G6, G6, W::Bell, 1, 4.5}}},
        {"Hero.aiff", {{0, 0.15, C5, C5, W::Triangle, 1, 6}, {0.1, 0.15, E5, E5, W::Triangle, 1, 6},
                       {0.2, 0.15, G5, G5, W::Triangle, 1, 6}, {0.3, 0.42, C6, C6, W::Triangle, 1, 4}}},
        {"Morse.aiff", {{0, 0.06, A5, A5, W::Square, 1, 0}, {0.1, 0.06, A5, A5, W::Square, 1, 0},
                        {0.2, 0.22, A5, A5, W::Square, 1, 0}}},
        {"Ping.aiff", {{0, 0.6, E6, E6, W::Sine, 1, 6}, {0, 0.6, 2 * E6, 2 * E6, W::Sine, 0.2, 12}}},
        {"Pop.aiff", {{0, 0.2, 620, 170, W::Sine, 1, 22}, {0, 0.02, 3000, 3000, W::Noise, 0.4, 80}}},
        {"Purr.aiff", {{0, 0.7, 140, 130, W::Organ, 1, 2, 0.05, 26},
                       {0, 0.7, 320, 300, W::Noise, 0.4, 2, 0.05, 26}}},
        {"Sosumi.aiff", {{0, 0.2, G5, G5, W::Marimba, 1, 12}, {0.14, 0.42, D6, D6, W::Marimba, 1, 8}}},
        {"Submarine.aiff", {{0, 0.5, C5, C5 * 0.98, W::Sine, 1, 5, 0.01},
                            {0.3, 0.5, C5 * 0.98, C5 * 0.96, W::Sine, 0.35, 6}}},
        {"Tink.aiff", {{0, 0.2, 2637, 2637, W::Bell, 1, 28}}},
    };
}

// One subfolder of the system sounds with the files that belong in it.
struct SoundFolder {
    const char *name;
    std::vector<Sound> sounds;
};

std::vector<SoundFolder> systemSounds()
{
    using W = Wave;
    // Pairs with opposite meanings play the same notes in reverse order: Sticky Keys ON goes from
    // E5 up to A5 and OFF from A5 down to E5. The telephony sounds each add two steady sines with
    // a decay of 0.
    return {
        {"accessibility", {
            {"Sticky Keys ON.aif", {{0, 0.12, E5, E5, W::Sine, 1, 8}, {0.1, 0.2, A5, A5, W::Sine, 1, 8}}},
            {"Sticky Keys OFF.aif", {{0, 0.12, A5, A5, W::Sine, 1, 8}, {0.1, 0.2, E5, E5, W::Sine, 1, 8}}},
            {"Mouse Keys ON.caf", {{0, 0.05, 1800, 1800, W::Bell, 1, 60}, {0.08, 0.05, 2100, 2100, W::Bell, 1, 60},
                                   {0.16, 0.06, 2400, 2400, W::Bell, 1, 60}}},
        }},
        {"dock", {
            {"drag to trash.aif", {{0, 0.45, 2500, 400, W::Noise, 1, 5, 0.05}}},
            {"poof item off dock.aif", {{0, 0.35, 900, 2500, W::Noise, 1, 9, 0.01}}},
            {"dock item launch.caf", {{0, 0.25, 300, 700, W::Triangle, 1, 10}}},
        }},
        {"facetime", {
            {"FaceTime Call Ended.caf", {{0, 0.2, G5, G5, W::Sine, 1, 6}, {0.18, 0.35, C5, C5, W::Sine, 1, 6}}},
            {"FaceTime Connect.aif", {{0, 0.15, C5, C5, W::Bell, 1, 7}, {0.12, 0.15, E5, E5, W::Bell, 1, 7},
                                      {0.24, 0.4, G5, G5, W::Bell, 1, 5}}},
        }},
        {"finder", {
            {"empty trash.aif", {{0, 0.08, 3000, 2000, W::Noise, 1, 30}, {0.1, 0.1, 2400, 1600, W::Noise, 1, 25},
                                 {0.22, 0.3, 1800, 900, W::Noise, 1, 12}}},
            {"move to trash.aif", {{0, 0.3, 600, 1800, W::Noise, 1, 10, 0.03}}},
            {"copy complete.caf", {{0, 0.35, D6, D6, W::Bell, 1, 9}}},
        }},
        {"ink", {
            {"InkSoundBecomeMouse.aif", {{0, 0.2, 1400, 900, W::Triangle, 1, 20}}},
            {"InkSoundStroke1.aif", {{0, 0.25, 5000, 4000, W::Noise, 0.6, 10, 0.03}}},
            {"InkSoundStroke2.caf", {{0, 0.3, 4200, 5200, W::Noise, 0.6, 8, 0.05}}},
        }},
        {"siri", {
            {"siri_listen.caf", {{0, 0.3, 500, 1000, W::Sine, 1, 4, 0.03}, {0, 0.3, 750, 1500, W::Sine, 0.4, 4, 0.03}}},
            {"siri_stop.caf", {{0, 0.3, 1000, 500, W::Sine, 1, 4, 0.02}, {0, 0.3, 1500, 750, W::Sine, 0.4, 4, 0.02}}},
            {"siri_success.aif", {{0, 0.2, E6, E6, W::Bell, 1, 9}, {0.12, 0.35, G6, G6, W::Bell, 1, 7}}},
        }},
        {"system", {
            {"Volume Mount.aif", {{0, 0.15, G5, G5, W::Bell, 1, 8}, {0.1, 0.35, D6, D6, W::Bell, 1, 6}}},
            {"Volume Unmount.aif", {{0, 0.15, D6, D6, W::Bell, 1, 8}, {0.1, 0.35, G5, G5, W::Bell, 1, 6}}},
            {"burn complete.aif", {{0, 0.7, C5, C5, W::Bell, 1, 4}, {0, 0.7, E5, E5, W::Bell, 0.8, 4},
                                   {0, 0.7, G5, G5, W::Bell, 0.7, 4}}},
            {"Screen Capture.caf", {{0, 0.05, 4000, 4000, W::Noise, 1, 50}, {0.12, 0.08, 3000, 3000, W::Noise, 1, 40}}},
        }},
        {"telephony", {
            {"ringback.caf", {{0, 0.8, 440, 440, W::Sine, 1, 0, 0.01}, {0, 0.8, 480, 480, W::Sine, 1, 0, 0.01}}},
            {"busy.caf", {{0, 0.5, 480, 480, W::Sine, 1, 0, 0.01}, {0, 0.5, 620, 620, W::Sine, 1, 0, 0.01}}},
            {"dtmf-5.aif", {{0, 0.2, 770, 770, W::Sine, 1, 0, 0.005}, {0, 0.2, 1336, 1336, W::Sine, 1, 0, 0.005}}},
        }},
    };
}

} // namespace

// Returns 0 when nothing failed, 1 when any item did and 2 for wrong usage. A failure in one group
// does not stop the others.
int main(int argc, char *argv[])
{
    // No display is needed, as painting goes only to QImage. The drawing code has to stay clear of
    // text and pixmaps, which need a QGuiApplication.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_system_folder OUTDIR\n");
        return 2;
    }
    heif_init(nullptr);

    // Made absolute, so a relative OUTDIR is taken from the current folder and messages show full
    // paths.
    const QString library = QDir(QString::fromLocal8Bit(argv[1])).absoluteFilePath(QStringLiteral("Library"));
    const QString pictures = library + QStringLiteral("/Desktop Pictures");
    const QString sounds = library + QStringLiteral("/Sounds");
    const QString systemSoundsDir =
        library + QStringLiteral("/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds");

    if (makeDir(pictures)) {
        copyWallpapers(pictures);
        makePictures(pictures);
    }
    if (makeDir(sounds)) {
        // Runs before the generated alerts, so when a theme sound has the same file name as one of
        // them, the theme's version is kept.
        convertSoundTheme(sounds);
        makeSounds(sounds, alertSounds());
    }
    // makeSounds creates each subfolder itself, parents included, so the base folder needs no step
    // of its own.
    for (const SoundFolder &folder : systemSounds())
        makeSounds(systemSoundsDir + QLatin1Char('/') + QString::fromUtf8(folder.name), folder.sounds);

    heif_deinit();
    std::printf("%d created, %d already present, %d failed\n", tally.created, tally.present, tally.failed);
    return tally.failed == 0 ? 0 : 1;
}
