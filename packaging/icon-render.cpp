// Renders the game's icon as PNG files at the sizes the hicolor theme looks up,
// so the build needs no image tool beyond Qt.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ICON OUTDIR SIZE...\n", argv[0]);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    // An .ico holds several images: the largest is the best start for scaling.
    QImage best;
    do {
        const QImage image = reader.read();
        if (!image.isNull() && image.width() > best.width()) best = image;
    } while (reader.jumpToNextImage());
    if (best.isNull()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    best = best.convertToFormat(QImage::Format_ARGB32);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0) return 2;
        // Nearest-pixel scaling keeps the pixel art's hard edges when growing it.
        const Qt::TransformationMode mode = size >= best.width() ? Qt::FastTransformation : Qt::SmoothTransformation;
        const QImage scaled = best.scaled(size, size, Qt::IgnoreAspectRatio, mode);
        const QString dir = QString("%1x%1/apps").arg(size);
        if (!out.mkpath(dir) || !scaled.save(out.filePath(dir + "/quorvel.png"), "PNG")) {
            std::fprintf(stderr, "cannot write the %dx%d icon\n", size, size);
            return 1;
        }
    }
    return 0;
}
