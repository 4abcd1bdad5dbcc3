// Draws the application icon's SVG as a square PNG of a given size, for the icon theme's fixed
// sizes (desktops and package tools that read no SVG).
//   tarnel_render_icon ICON.svg SIZE OUT.png
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ICON.svg SIZE OUT.png\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int size = QByteArray(argv[2]).toInt();
    // Qt's SVG image plugin (libqt6svg6) draws it at the asked size.
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "svg");
    reader.setScaledSize(QSize(size, size));
    QImage image = reader.read();
    if (size <= 0 || image.isNull() || image.size() != QSize(size, size)) {
        std::fprintf(stderr, "%s: cannot draw %s at %s: %s\n", argv[0], argv[1], argv[2],
                     qPrintable(reader.errorString()));
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
