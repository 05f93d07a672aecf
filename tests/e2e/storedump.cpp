// Prints the entries of a Data.txt, one field per line, as the program's own
// reader sees them. The master password comes on standard input, never on the
// command line.
#include "store/DataReader.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: storedump DATA_FILE < master-password\n");
        return 2;
    }
    QTextStream in(stdin);
    const QString key = in.readLine();
    const auto loaded = DataReader::ReadEncryptedFile(QString::fromLocal8Bit(argv[1]), key);
    QTextStream out(stdout);
    if (!loaded.ok()) {
        out << "error: " << loaded.error().reason << Qt::endl;
        return 1;
    }
    for (const auto &item : loaded.value().entries)
        out << item->Site << '\n' << item->UserName << '\n' << item->PassWord << '\n'
            << item->URL << '\n';
    return 0;
}
