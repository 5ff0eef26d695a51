// iconsizes: writes a picture at the sizes of an icon theme, for the
// hicolor icons that installing puts on the desktop.
//
// Usage: iconsizes PICTURE OUTDIR SIZE...
// Writes OUTDIR/<SIZE>x<SIZE>.png for each size, scaled smoothly and kept
// square. Exit status: 0 written; 1 a picture that cannot be read or
// written; 2 bad arguments.
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: iconsizes PICTURE OUTDIR SIZE...\n");
        return 2;
    }
    QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "iconsizes: cannot read %s\n", argv[1]);
        return 1;
    }
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int i = 3; i < argc; ++i) {
        char *end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (!end || *end || size < 8 || size > 1024) {
            std::fprintf(stderr, "iconsizes: bad size %s\n", argv[i]);
            return 2;
        }
        QImage scaled = picture.scaled(int(size), int(size), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QString out = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/%1x%1.png").arg(size);
        if (!scaled.save(out, "PNG")) {
            std::fprintf(stderr, "iconsizes: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
