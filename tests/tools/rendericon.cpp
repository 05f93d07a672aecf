// Writes the program's icon, as the windows draw it, to a PNG file:
// rendericon OUT.png [SIZE]. data/vaultrine.png was made with it.
#include "ui/AppIcon.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rendericon OUT.png [SIZE]\n");
        return 2;
    }
    const int size = argc > 2 ? std::atoi(argv[2]) : 128;
    return AppIcon().pixmap(size, size).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
