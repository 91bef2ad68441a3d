// svg2png IN.svg OUT.png WIDTH HEIGHT
// Renders an SVG at an exact pixel size onto a transparent canvas. Used at
// build time so the bundle's PNG pictures are generated from their sources.

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "svg2png: %s\n", qPrintable(message));
    return 1;
}

bool parseSize(const char *text, int &out)
{
    bool ok = false;
    const int value = QString::fromLocal8Bit(text).toInt(&ok);
    // Cap keeps a typo from asking for a multi-gigabyte image.
    if (!ok || value <= 0 || value > 16384)
        return false;
    out = value;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Runs in build environments without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication app(argc, argv);

    if (argc != 5)
        return fail(QStringLiteral("usage: svg2png IN.svg OUT.png WIDTH HEIGHT"));

    const QString inPath = QString::fromLocal8Bit(argv[1]);
    const QString outPath = QString::fromLocal8Bit(argv[2]);
    int width = 0;
    int height = 0;
    if (!parseSize(argv[3], width) || !parseSize(argv[4], height))
        return fail(QStringLiteral("invalid size '%1x%2'")
                        .arg(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4])));

    QSvgRenderer renderer(inPath);
    if (!renderer.isValid())
        return fail(QStringLiteral("cannot load SVG '%1'").arg(inPath));

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail(QStringLiteral("cannot allocate %1x%2 image").arg(width).arg(height));
    image.fill(Qt::transparent);

    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, width, height));
    }

    if (!image.save(outPath, "PNG"))
        return fail(QStringLiteral("cannot write '%1'").arg(outPath));
    return 0;
}
