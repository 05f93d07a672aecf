// Reads an export and writes its records as KeePass XML, planned as an import
// into an empty store: the transfer core's round trip, notes and one-time
// passwords included, for the test against the real keepassxc-cli.
#include "transfer/ImportFile.h"
#include "transfer/ImportPlan.h"
#include "transfer/KeePassXmlWriter.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: transfertool EXPORT > KEEPASS.xml\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s cannot be read\n", argv[1]);
        return 1;
    }
    const auto read = ImportFile::Read(file.readAll());
    if (!read) {
        std::fprintf(stderr, "%s\n", qPrintable(read.error().reason));
        return 1;
    }
    const ImportPlan::Plan plan = ImportPlan::Make(
            read.value().records, {}, [](const Transfer::Record &) { return std::nullopt; });
    const auto written = KeePassXmlWriter::Write(plan.toAdd);
    if (!written) {
        std::fprintf(stderr, "%s\n", qPrintable(written.error().reason));
        return 1;
    }
    const QByteArray xml = written.value().toUtf8();
    return std::fwrite(xml.constData(), 1, size_t(xml.size()), stdout) == size_t(xml.size()) ? 0
                                                                                             : 1;
}
