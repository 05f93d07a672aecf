// Import of 10,000 rows, as CSV and as KeePass XML: reading the export and
// planning it against an empty store. Each stands next to a floor measured in
// the same run: the CSV reader's rows alone, QXmlStreamReader's tokens alone.
// Then one KeePass entry with thousands of custom fields, each kept in the
// notes under its label.
#include "transfer/CsvReader.h"
#include "transfer/CsvWriter.h"
#include "transfer/ImportFile.h"
#include "transfer/ImportPlan.h"
#include "transfer/KeePassXmlWriter.h"

#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

namespace {

// Bitwarden's layout; every tenth row a second account on the same site, with
// a note and a one-time password.
QList<Transfer::Record> records(int rows)
{
    QList<Transfer::Record> out;
    for (int i = 0; i < rows; ++i) {
        const bool second = i % 10 == 9;
        const int site = second ? i - 1 : i;
        out.append({QStringLiteral("Site %1").arg(site), QStringLiteral("user%1@example.org").arg(i),
                    QStringLiteral("p-%1_Ab3!é").arg(i),
                    QStringLiteral("https://site%1.example.com/login").arg(site),
                    second ? QStringLiteral("Recovery codes:\n%1 %2").arg(i).arg(i * 7) : QString(),
                    second ? QStringLiteral("JBSWY3DPEHPK3PXP") : QString(), 0});
    }
    return out;
}

QByteArray csvExport(int rows)
{
    QString text = CsvWriter::Row({"folder", "favorite", "type", "name", "notes", "fields",
                                   "reprompt", "login_uri", "login_username", "login_password",
                                   "login_totp"});
    for (const Transfer::Record &r : records(rows))
        text += CsvWriter::Row({"Work", "0", "login", r.site, r.notes, "", "0", r.url, r.userName,
                                r.password, r.otp});
    return text.toUtf8();
}

// One entry whose further string fields are as many as the argument.
QByteArray manyFields(int fields)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?><KeePassFile><Root><Group><Name>R</Name>"
                                 "<Entry><String><Key>Title</Key><Value>Many</Value></String>");
    for (int i = 0; i < fields; ++i)
        xml += QStringLiteral("<String><Key>Field %1</Key><Value>value %1</Value></String>\n")
                       .arg(i);
    xml += QStringLiteral("</Entry></Group></Root></KeePassFile>");
    return xml.toUtf8();
}

void import(benchmark::State &state, const QByteArray &bytes)
{
    const auto none = [](const Transfer::Record &) -> std::optional<QString> {
        return std::nullopt;
    };
    for (auto _ : state) {
        const auto read = ImportFile::Read(bytes);
        const ImportPlan::Plan plan = ImportPlan::Make(read.value().records, {}, none);
        benchmark::DoNotOptimize(plan.toAdd.size());
    }
}

void BM_ImportCsv(benchmark::State &state)
{
    import(state, csvExport(int(state.range(0))));
}

void BM_Floor_CsvRows(benchmark::State &state)
{
    const QString text = QString::fromUtf8(csvExport(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(CsvReader::Parse(text).value().size());
}

void BM_ImportKeePassXml(benchmark::State &state)
{
    import(state, KeePassXmlWriter::Write(records(int(state.range(0)))).value().toUtf8());
}

void BM_Floor_XmlTokens(benchmark::State &state)
{
    const QString text = KeePassXmlWriter::Write(records(int(state.range(0)))).value();
    for (auto _ : state) {
        QXmlStreamReader xml(text);
        qsizetype tokens = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
}

void BM_ImportManyFields(benchmark::State &state)
{
    import(state, manyFields(int(state.range(0))));
}

} // namespace

BENCHMARK(BM_ImportCsv)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_CsvRows)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportKeePassXml)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_XmlTokens)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportManyFields)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
