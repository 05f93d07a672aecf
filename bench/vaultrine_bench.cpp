// The benchmark suite. Each measurement of Vaultrine's own code stands next to
// a floor measured in the same run: copying the same characters, Qt's MD5 of
// the same bytes, reading or writing the same file bytes raw, deriving the
// sealed store's key alone, collecting two stores' entries into one.
#include "crypto/MD5.h"
#include "crypto/PassEncrypt.h"
#include "crypto/SealedKey.h"
#include "entries/Merge.h"
#include "platform/RecordingPlatform.h"
#include "startup/Login.h"
#include "startup/SharedState.h"
#include "startup/Startup.h"
#include "store/CheckSum.h"
#include "store/DataFileText.h"
#include "store/DataReader.h"
#include "store/EncryptedWriter.h"
#include "store/StoreFile.h"
#include "ui/Main.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString Key = QStringLiteral("correct horse battery staple");

QString cipherText(qsizetype length)
{
    const QString table = QStringLiteral(
            " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz&./:=?|");
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = table[(i * 7919 + i / 13) % table.size()];
    return text;
}

// A note of 200 characters, different for each entry.
QString noteOf(int entry)
{
    QString note = QStringLiteral("%1 ").arg(entry);
    for (int k = 0; note.size() < 200; ++k)
        note += QStringLiteral("Note text %1 ").arg(k);
    return note.left(200);
}

// Typical entries; every fifth has characters the cipher cannot carry. With
// notes, every tenth carries a note of 200 characters.
PassCol generatedStore(int entries, bool notes = false)
{
    PassCol col;
    for (int i = 0; i < entries; ++i) {
        const bool special = i % 5 == 0;
        col.Add(PassItem{
                QStringLiteral("Site number %1").arg(i),
                special ? QStringLiteral("user%1@example.org").arg(i) : QStringLiteral("user%1").arg(i),
                special ? QStringLiteral("p-%1_Ab3!é").arg(i) : QStringLiteral("Pw%1xY7z").arg(i),
                QStringLiteral("https://site%1.example.com/login").arg(i), {},
                notes && i % 10 == 0 ? noteOf(i) : QString(), {}});
    }
    return col;
}

// The store another machine holds: entries from `entries / 2` on, every tenth
// with a changed password, and as many new ones beyond the first store's end.
PassCol otherMachineStore(int entries)
{
    PassCol col;
    for (int i = entries / 2; i < entries + entries / 2; ++i)
        col.Add(QStringLiteral("Site number %1").arg(i), QStringLiteral("user%1").arg(i),
                i % 10 == 0 ? QStringLiteral("Changed%1").arg(i) : QStringLiteral("Pw%1xY7z").arg(i),
                QStringLiteral("https://site%1.example.com/login").arg(i));
    return col;
}

// A program folder holding a generated store of `entries`, with or without
// notes, made once per kind.
QString storeFolder(int entries, bool notes = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<QTemporaryDir>> folders;
    auto &dir = folders[{entries, notes}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        SharedState state(dir->path());
        if (!state.WriteEncryptedFile(generatedStore(entries, notes), Key).ok())
            std::abort();
    }
    return dir->path();
}

// A sealed key at the shipped default limits, derived once for the run.
const StoreKey &sealedKey()
{
    static const StoreKey key = StoreKey::Create(StoreFormat::Sealed, Key).value();
    return key;
}

// A program folder holding a generated sealed store of `entries`.
QString sealedStoreFolder(int entries)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto &dir = folders[entries];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        SharedState state(dir->path());
        if (!state.WriteEncryptedFile(generatedStore(entries), sealedKey()).ok())
            std::abort();
    }
    return dir->path();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void BM_EncryptText(benchmark::State &state)
{
    const QString text = cipherText(10 * 1024 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(PassEncrypt::Standard().EncryptText(text, Key));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_DecryptText(benchmark::State &state)
{
    const QString text = cipherText(10 * 1024 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(PassEncrypt::Standard().DecryptText(text, Key));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_Floor_CopyText(benchmark::State &state)
{
    const QString text = cipherText(10 * 1024 * 1024);
    for (auto _ : state) {
        QString copy(text.size(), Qt::Uninitialized);
        std::copy(text.cbegin(), text.cend(), copy.begin());
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_MD5String(benchmark::State &state)
{
    const QString text = cipherText(4095);
    for (auto _ : state)
        benchmark::DoNotOptimize(MD5::MD5String(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_Floor_QtMd5(benchmark::State &state)
{
    const QByteArray bytes = cipherText(4095).toLatin1();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// range(0) entries; range(1) 1 when every tenth carries a note.
void BM_LoadStore(benchmark::State &state)
{
    const QString file = storeFolder(int(state.range(0)), state.range(1)) + "/Data.txt";
    for (auto _ : state) {
        auto loaded = DataReader::ReadEncryptedFile(file, Key);
        if (!loaded.ok() || loaded.value().entries.Count() != state.range(0))
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * QFile(file).size());
}

void BM_Floor_ReadRaw(benchmark::State &state)
{
    const QString file = storeFolder(int(state.range(0)), state.range(1)) + "/Data.txt";
    for (auto _ : state)
        benchmark::DoNotOptimize(fileBytes(file));
    state.SetBytesProcessed(state.iterations() * QFile(file).size());
}

void BM_SaveStore(benchmark::State &state)
{
    const PassCol col = generatedStore(int(state.range(0)), state.range(1));
    QTemporaryDir dir;
    SharedState shared(dir.path());
    for (auto _ : state)
        if (!shared.WriteEncryptedFile(col, Key).ok())
            state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * QFile(shared.EncryptedDataFile()).size());
}

// The save's own work before any file is touched: every stored line built
// and enciphered into the file's bytes.
void BM_BuildFile(benchmark::State &state)
{
    const PassCol col = generatedStore(int(state.range(0)), state.range(1));
    qsizetype size = 0;
    for (auto _ : state) {
        const auto file = EncryptedWriter::BuildFile(col, Key);
        if (!file.ok())
            state.SkipWithError("build failed");
        else
            size = file.value().size();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_Floor_WriteRaw(benchmark::State &state)
{
    const QByteArray bytes = fileBytes(storeFolder(int(state.range(0)), state.range(1)) + "/Data.txt");
    QTemporaryDir dir;
    for (auto _ : state) {
        QSaveFile file(dir.filePath("Data.txt")); // flushed to disk by commit, like the store
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.commit();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A save and the floor's write and flush of the same bytes, one right after
// the other in every iteration, so that both meet the same spells of a shared
// machine: the counters give the median of each, in ms, and their ratio.
void BM_SaveBesideFloor(benchmark::State &state)
{
    const PassCol col = generatedStore(int(state.range(0)), state.range(1));
    const QByteArray bytes = EncryptedWriter::BuildFile(col, Key).value();
    QTemporaryDir dir;
    QTemporaryDir floorDir;
    SharedState shared(dir.path());
    std::vector<double> saves;
    std::vector<double> floors;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!shared.WriteEncryptedFile(col, Key).ok())
            state.SkipWithError("save failed");
        saves.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        QSaveFile file(floorDir.filePath("Data.txt"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.commit();
        floors.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double save = medianOf(saves);
    const double floor = medianOf(floors);
    state.counters["save_ms"] = save;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = floor > 0 ? save / floor : 0;
}

// Opening a sealed store as start-up does: the key derivation at the default
// limits, then the tag, the deciphering and the entries.
void BM_OpenSealed(benchmark::State &state)
{
    const QString file = sealedStoreFolder(int(state.range(0))) + "/Data.txt";
    for (auto _ : state) {
        auto opened = StoreFile::Open(file, Key);
        if (!opened.ok() || opened.value().store.entries.Count() != state.range(0))
            state.SkipWithError("open failed");
    }
    state.SetBytesProcessed(state.iterations() * QFile(file).size());
}

void BM_Floor_DeriveKey(benchmark::State &state)
{
    const KdfParams params = sealedKey().Sealed()->Params();
    for (auto _ : state)
        benchmark::DoNotOptimize(SealedKey::Derive(Key, params));
}

void BM_SaveSealed(benchmark::State &state)
{
    const PassCol col = generatedStore(int(state.range(0)));
    const StoreKey &key = sealedKey();
    QTemporaryDir dir;
    SharedState shared(dir.path());
    for (auto _ : state)
        if (!shared.WriteEncryptedFile(col, key).ok())
            state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * QFile(shared.EncryptedDataFile()).size());
}

// The cost of one offline guess at the master password, on one core. The
// compatible format: decipher the first entry's line and compare its check
// digest. The sealed format: one key derivation at the default limits (the
// tag check after it is negligible).
void BM_GuessCompatible(benchmark::State &state)
{
    const QStringList lines =
            DataFileText::ReadLines(storeFolder(1000) + "/Data.txt").value();
    const QString guess = QStringLiteral("correct horse battery stapler");
    bool checked = false;
    for (auto _ : state) {
        const auto line = PassEncrypt::Standard().DecryptText(lines[1], guess);
        benchmark::DoNotOptimize(CheckSum::CheckMD5(line.value(), lines[0], checked));
    }
    state.counters["guesses_per_s"] = benchmark::Counter(double(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

void BM_GuessSealed(benchmark::State &state)
{
    const KdfParams params = sealedKey().Sealed()->Params();
    const QString guess = QStringLiteral("correct horse battery stapler");
    for (auto _ : state)
        benchmark::DoNotOptimize(SealedKey::Derive(guess, params));
    state.counters["guesses_per_s"] = benchmark::Counter(double(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

// Two 10,000-entry stores that two machines changed while apart: half the
// entries shared (a tenth of those changed), half added on each side.
void BM_MergeTwoWay(benchmark::State &state)
{
    const PassCol store = generatedStore(int(state.range(0)));
    const PassCol other = otherMachineStore(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Merge::TwoWay(store, other));
}

// Adding both stores' entries to one fresh collection: what any merge must do.
void BM_Floor_CollectBoth(benchmark::State &state)
{
    const PassCol store = generatedStore(int(state.range(0)));
    const PassCol other = otherMachineStore(int(state.range(0)));
    for (auto _ : state) {
        PassCol both;
        for (const PassCol *side : {&store, &other})
            for (const auto &item : *side)
                both.Add(item->Site, item->UserName, item->PassWord, item->URL);
        benchmark::DoNotOptimize(both);
    }
}

void BM_UpdatePassList(benchmark::State &state)
{
    QTemporaryDir dir;
    RecordingPlatform platform(dir.path());
    SharedState shared(dir.path());
    shared.PassData = generatedStore(int(state.range(0)));
    Main main(shared, platform);
    main.show();
    for (auto _ : state) {
        main.UpdatePassList();
        main.DisplaySelected();
    }
}

// The main window up with a generated store of `entries`, the list filled.
struct ShownWindow {
    explicit ShownWindow(int entries) : platform(dir.path()), shared(dir.path())
    {
        shared.PassData = generatedStore(entries);
        main = std::make_unique<Main>(shared, platform);
        main->show();
        main->UpdatePassList();
        main->DisplaySelected();
        QApplication::processEvents();
    }
    template <typename T> T *child(const char *name)
    {
        return main->findChild<T *>(QString::fromLatin1(name));
    }
    QTemporaryDir dir;
    RecordingPlatform platform;
    SharedState shared;
    std::unique_ptr<Main> main;
};

// One keystroke in the find box, to the list filtered and painted: the
// texts a user types, one character at a time, each cleared at its end. The
// first character matches every entry, the last ones few or none.
void BM_FindAsYouType(benchmark::State &state)
{
    ShownWindow window(int(state.range(0)));
    auto *find = window.child<QLineEdit>("Find");
    const QStringList words = {QStringLiteral("site number 4242"), QStringLiteral("USER99"),
                               QStringLiteral("example.org"), QStringLiteral("zzz")};
    qsizetype word = 0, typed = 0;
    for (auto _ : state) {
        const QString &text = words[word];
        find->setText(text.left(++typed));
        QApplication::processEvents();
        if (typed == text.size()) {
            state.PauseTiming();
            find->clear();
            QApplication::processEvents();
            word = (word + 1) % words.size();
            typed = 0;
            state.ResumeTiming();
        }
    }
}

// A click on "Item" that sorts the list A to Z from the stored order, to the
// list painted.
void BM_SortAtoZ(benchmark::State &state)
{
    ShownWindow window(int(state.range(0)));
    QHeaderView *header = window.child<QTreeView>("PassList")->header();
    for (auto _ : state) {
        header->setSortIndicator(0, Qt::AscendingOrder);
        QApplication::processEvents();
        state.PauseTiming();
        header->setSortIndicator(-1, Qt::AscendingOrder);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// From Start in the master-password dialog to the main window painted with
// the list: what the user waits for once the password is typed.
void BM_StartToList(benchmark::State &state)
{
    const QString folder = storeFolder(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        RecordingPlatform platform(folder);
        auto startup = std::make_unique<Startup>(platform, folder);
        startup->Run();
        startup->Dialog().findChild<QLineEdit *>(QStringLiteral("MPwd"))->setText(Key);
        auto *start = startup->Dialog().findChild<QPushButton *>(QStringLiteral("Start"));
        QApplication::processEvents();
        state.ResumeTiming();
        start->click();
        Main &main = startup->MainWindow();
        main.repaint();
        QApplication::processEvents();
        state.PauseTiming();
        if (!main.isVisible() || startup->State().PassData.Count() != state.range(0))
            state.SkipWithError("the list was not shown");
        startup.reset();
        state.ResumeTiming();
    }
}

// The peak resident memory of a child process that loads the store, beside
// one that only starts: the operating system's own accounting.
void BM_PeakMemoryOfLoad(benchmark::State &state)
{
    const QString file = storeFolder(int(state.range(0))) + "/Data.txt";
    auto peakOfChild = [&](bool load) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (load) {
                auto loaded = DataReader::ReadEncryptedFile(file, Key);
                _exit(loaded.ok() ? 0 : 1);
            }
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        return double(usage.ru_maxrss) / 1024.0;
    };
    double loaded = 0, idle = 0;
    for (auto _ : state) {
        loaded = peakOfChild(true);
        idle = peakOfChild(false);
    }
    state.counters["peak_MiB"] = loaded;
    state.counters["floor_MiB"] = idle;
}

} // namespace

BENCHMARK(BM_EncryptText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_CopyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MD5String)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_QtMd5)->Unit(benchmark::kMicrosecond);
// 1,000 to 100,000 entries, and 100,000 of which a tenth carry a note.
void storeSizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"entries", "notes"});
    for (const int entries : {1000, 10000, 100000})
        b->Args({entries, 0});
    b->Args({100000, 1});
}

BENCHMARK(BM_LoadStore)->Apply(storeSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ReadRaw)->Apply(storeSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveStore)->Apply(storeSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFile)->Apply(storeSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBesideFloor)
        ->ArgNames({"entries", "notes"})
        ->Args({1000, 0})
        ->Args({100000, 0})
        ->Args({100000, 1})
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_WriteRaw)->Apply(storeSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSealed)->Arg(1000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_DeriveKey)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSealed)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessCompatible)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuessSealed)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeTwoWay)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_CollectBoth)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatePassList)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAsYouType)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortAtoZ)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToList)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryOfLoad)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
