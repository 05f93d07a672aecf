// Browser filling on a store of 100,000 entries: following the entries after
// a change (the session ids kept by site, the index from origin rebuilt) when
// they stayed in place, when all moved, and on the first reading; and
// get-logins' lookup of a page's entries; and one whole encrypted get-logins
// as the window handles it. Following stands next to its floor: one pass over
// every entry's site and address as stored, hashing the bytes.
#include "browser/BrowserEntries.h"
#include "browser/BrowserService.h"
#include "browser/BrowserTestClient.h"
#include "crypto/PasswordGenerator.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QStringList>
#include <QTemporaryDir>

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

// The window's side for get-logins: the store followed once, one association,
// and the user's answer for the page already remembered, so nothing is asked.
class BenchBackend : public BrowserBackend {
public:
    explicit BenchBackend(PassCol entries)
        : m_entries(std::move(entries)),
          m_file(BrowserFile::Load(m_dir.filePath(QStringLiteral("Data.browser"))).value())
    {
        m_index.Follow(m_entries);
    }
    bool IsUnlocked() const override { return true; }
    const PassCol &Entries() const override { return m_entries; }
    const BrowserEntries &Index() const override { return m_index; }
    BrowserFile *File() override { return &m_file; }
    Answer AskToConnect(QString &) override { return Answer::Deny; }
    Answer AskToFill(const QString &, const QString &, const QString &) override
    {
        ++asked;
        return Answer::Deny;
    }
    Status SaveLogin(const LoginChange &, Answer &answer) override
    {
        answer = Answer::Deny;
        return Error{ErrorKind::Failed, QStringLiteral("not in the benchmark")};
    }
    QString GeneratePassword() override { return PasswordGenerator::Generate(); }
    void Lock() override {}

    int asked = 0;

private:
    QTemporaryDir m_dir;
    PassCol m_entries;
    BrowserEntries m_index;
    BrowserFile m_file;
};

// One encrypted get-logins for a page that one entry of the store matches,
// timed from the request's bytes to the reply's: the window's time. The
// client's sealing of each request (a new nonce each time) is not counted.
void BM_GetLogins(benchmark::State &state)
{
    BenchBackend backend(browserStore(int(state.range(0))));
    const QString name = QStringLiteral("Bench");
    const QByteArray idKey(32, 'k');
    // Entry 2's address: https://site1.example.com:8443/admin, no other entry's origin.
    const QString page = QStringLiteral("https://site1.example.com:8443/login");
    backend.File()->AddAssociation({name, idKey, QDateTime::currentDateTimeUtc()});
    backend.File()->Remember(name, QStringLiteral("Site number 1"), *PageOrigin(page), true);

    BrowserService service(backend);
    BrowserTestClient client;
    if (!client.TakeKeyExchange(service.Handle(
                client.KeyExchangeRequest(BrowserTestClient::RandomNonce())))) {
        state.SkipWithError("no key exchange");
        return;
    }
    const QJsonObject body{{QStringLiteral("action"), QStringLiteral("get-logins")},
                           {QStringLiteral("url"), page},
                           {QStringLiteral("submitUrl"), page},
                           {QStringLiteral("keys"),
                            QJsonArray{QJsonObject{
                                    {QStringLiteral("id"), name},
                                    {QStringLiteral("key"), QString::fromLatin1(idKey.toBase64())}}}}};
    QByteArray reply;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray request = client.Request(QStringLiteral("get-logins"), body,
                                                  BrowserTestClient::RandomNonce());
        state.ResumeTiming();
        reply = service.Handle(request);
    }
    const auto opened = client.Open(reply);
    if (!opened || opened->value(u"count").toInt() != 1 || backend.asked != 0)
        state.SkipWithError("get-logins did not find the page's one entry unasked");
}

} // namespace

BENCHMARK(BM_GetLogins)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserFollow)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserFollowShifted)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserFollowFirst)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ReadSitesAndAddresses)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserMatching)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
