// morvane-make-icons FOLDER: writes the program's icon into an icon theme's
// folder at the sizes desktops ask for, FOLDER/NxN/apps/morvane.png.
#include "Resource.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: %s ORDNER\n", argv[0]);
        return 2;
    }
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(folder) || !ProgramIcon(size).save(folder + "/morvane.png", "PNG")) {
            std::fprintf(stderr, "%s: %s/morvane.png nicht geschrieben\n", argv[0], folder.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
