// Import of a KeePass database of 10,000 entries (KDBX 4, Argon2d, AES-256,
// gzip, a protected password each), made by the tests' fixture writer: the
// whole read and plan beside its floor, the key derivation alone. The read
// should cost its key derivation plus at most 300 ms.
#include "transfer/ImportPlan.h"
#include "transfer/kdbx/KdbxHeader.h"
#include "transfer/kdbx/KdbxKey.h"
#include "transfer/kdbx/KdbxReader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QByteArray &database()
{
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.kdbx"));
        QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(KDBX_FIXTURE_WRITER), QStringLiteral("large"), path,
                           QStringLiteral("10000")});
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

SecretBytes compositeKey()
{
    return std::move(Kdbx::CompositeKey(QStringLiteral("fixture pass"), nullptr).value());
}

void BM_ImportKdbx(benchmark::State &state)
{
    const auto header = Kdbx::ReadHeader(database());
    const SecretBytes key = compositeKey();
    const auto none = [](const Transfer::Record &) -> std::optional<QString> { return std::nullopt; };
    for (auto _ : state) {
        const auto read = Kdbx::Read(database(), header.value(), key);
        if (!read || read.value().records.size() != 10000)
            state.SkipWithError("the database did not read");
        const ImportPlan::Plan plan = ImportPlan::Make(read.value().records, {}, none);
        benchmark::DoNotOptimize(plan.toAdd.size());
    }
}

void BM_Floor_KdbxKeyDerivation(benchmark::State &state)
{
    const auto header = Kdbx::ReadHeader(database());
    const SecretBytes key = compositeKey();
    for (auto _ : state)
        benchmark::DoNotOptimize(Kdbx::TransformKey(key, header.value().kdf).ok());
}

} // namespace

BENCHMARK(BM_ImportKdbx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_KdbxKeyDerivation)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
