// A test tool over the program's own reader and writer. The master password is
// always the first line of standard input, never on the command line.
//
//   storetool dump FILE    prints every entry, one field per line
//   storetool write DIR    writes DIR/Data.txt from the record lines that follow
//   storetool churn DIR N  rewrites DIR/Data.txt forever, alternating two stores
//                          of N entries (A and B), until it is killed
#include "startup/SharedState.h"
#include "store/DataReader.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: storetool dump FILE | write DIR | churn DIR N  (key on stdin)\n");
    return 2;
}

// Entry i of the churned store `variant`: the same sites, different passwords.
PassCol churnStore(int entries, QChar variant)
{
    PassCol col;
    for (int i = 0; i < entries; ++i)
        col.Add(QStringLiteral("site%1.example").arg(i), QStringLiteral("user%1").arg(i),
                QStringLiteral("pw-%1-%2@").arg(variant).arg(i),
                QStringLiteral("https://site%1.example/login").arg(i));
    return col;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return usage();
    QTextStream in(stdin);
    QTextStream out(stdout);
    const QString key = in.readLine();
    const QString &mode = args[1];

    if (mode == "dump") {
        const auto loaded = DataReader::ReadEncryptedFile(args[2], key);
        if (!loaded.ok()) {
            out << "error: " << loaded.error().reason << Qt::endl;
            return 1;
        }
        for (const auto &item : loaded.value().entries)
            out << item->Site << '\n' << item->UserName << '\n' << item->PassWord << '\n'
                << item->URL << '\n';
        return 0;
    }

    SharedState state(args[2]);
    if (mode == "write") {
        QStringList lines;
        while (!in.atEnd())
            lines << in.readLine();
        const Status written = state.WriteEncryptedFile(DataReader::LoadPlainLines(lines).entries, key);
        if (!written.ok())
            out << "error: " << written.error().reason << Qt::endl;
        return written.ok() ? 0 : 1;
    }
    if (mode == "churn" && args.size() == 4) {
        const int entries = args[3].toInt();
        const PassCol stores[2] = {churnStore(entries, u'A'), churnStore(entries, u'B')};
        for (unsigned round = 0;; ++round) {
            if (!state.WriteEncryptedFile(stores[round % 2], key).ok())
                return 1;
            if (round == 0)
                out << "ready" << Qt::endl;
        }
    }
    return usage();
}
