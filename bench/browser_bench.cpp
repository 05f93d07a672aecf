// Browser filling on a store of 100,000 entries: following the entries after
// a change (the session ids kept by site, the index from origin rebuilt) when
// they stayed in place, when all moved, and on the first reading; and
// get-logins' lookup of a page's entries. Following stands next to its floor:
// one pass over every entry's site and address as stored, hashing the bytes.
#include "browser/BrowserEntries.h"

#include <QHashFunctions>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// Addresses as people keep them: most with a scheme and a path, some bare,
// some on another port, some IDN, some none; every tenth a second account on
// the site before it.
PassCol browserStore(int entries)
{
    PassCol col;
    col.Reserve(entries, qsizetype(entries) * 80);
    for (int i = 0; i < entries; ++i) {
        const int site = i % 10 == 9 ? i - 1 : i;
        QString url;
        switch (site % 8) {
        case 0: url = QStringLiteral("site%1.example.com").arg(site); break;
        case 1: url = QStringLiteral("https://site%1.example.com:8443/admin").arg(site); break;
        case 2: url = QStringLiteral("http://Site%1.Example.com/").arg(site); break;
        case 3: url = QStringLiteral("https://bücher%1.example/").arg(site); break;
        case 4: break;
        default: url = QStringLiteral("https://site%1.example.com/login?next=/home").arg(site);
        }
        const Status added = col.Append({QStringLiteral("Site number %1").arg(i),
                                         QStringLiteral("user%1").arg(i),
                                         QStringLiteral("Pw%1xY7z").arg(i), url, {}, {}});
        if (!added)
            qFatal("benchmark entry refused");
    }
    return col;
}

void BM_BrowserFollow(benchmark::State &state)
{
    const PassCol col = browserStore(int(state.range(0)));
    BrowserEntries entries;
    entries.Follow(col);
    for (auto _ : state) {
        entries.Follow(col);
        benchmark::DoNotOptimize(entries.Count());
    }
}

// Every entry moved: the first entry removed, then back again, in turns.
// Every id moves with its entry; the return of the first needs the previous
// reading's table of sites.
void BM_BrowserFollowShifted(benchmark::State &state)
{
    const PassCol col = browserStore(int(state.range(0)));
    PassCol shorter = col;
    if (!shorter.Remove(1))
        qFatal("benchmark entry not removed");
    BrowserEntries entries;
    entries.Follow(col);
    bool whole = false;
    for (auto _ : state) {
        entries.Follow(whole ? col : shorter);
        whole = !whole;
        benchmark::DoNotOptimize(entries.Count());
    }
}

// The first reading: every entry draws a new id.
void BM_BrowserFollowFirst(benchmark::State &state)
{
    const PassCol col = browserStore(int(state.range(0)));
    for (auto _ : state) {
        BrowserEntries entries;
        entries.Follow(col);
        benchmark::DoNotOptimize(entries.Count());
    }
}

void BM_Floor_ReadSitesAndAddresses(benchmark::State &state)
{
    const PassCol col = browserStore(int(state.range(0)));
    for (auto _ : state) {
        size_t sum = 0;
        for (qsizetype p = 1; p <= col.Count(); ++p) {
            const PassCol::View view = col.At(p);
            sum += qHash(QByteArrayView(view.Key.data(), view.Key.size()))
                   ^ qHash(QByteArrayView(view.URL.data(), view.URL.size()));
        }
        benchmark::DoNotOptimize(sum);
    }
}

// get-logins' part here: the page's origin, its entries, and their ids. The
// pages cycle through a thousand sites across the store.
void BM_BrowserMatching(benchmark::State &state)
{
    const int count = int(state.range(0));
    const PassCol col = browserStore(count);
    BrowserEntries entries;
    entries.Follow(col);
    QStringList pages;
    for (int site = 0; site < count; site += count / 1000 + 1)
        pages << (site % 8 == 2 ? QStringLiteral("http://site%1.example.com/login")
                                : QStringLiteral("https://site%1.example.com/login"))
                         .arg(site);
    qsizetype found = 0;
    qsizetype next = 0;
    for (auto _ : state) {
        const QString &page = pages[next++ % pages.size()];
        for (qsizetype position : entries.Matching(PageOrigin(page).value()))
            found += entries.IdOf(position).size();
    }
    benchmark::DoNotOptimize(found);
    if (found == 0)
        state.SkipWithError("no page found an entry");
}

} // namespace

BENCHMARK(BM_BrowserFollow)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserFollowShifted)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserFollowFirst)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ReadSitesAndAddresses)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserMatching)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
