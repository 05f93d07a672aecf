// Browser requests: any bytes get an answer and never a crash, both as the
// outer message the host relays and as the decrypted body of a request sealed
// with a real session's keys (a fuzzer cannot forge a box, so the second way
// is how the actions themselves meet malformed fields). The first byte picks
// the way and the action; the service runs over a small store in which one
// association exists and every answer is given in advance.
#include "browser/BrowserService.h"

#include "FuzzInput.h"
#include "browser/BrowserTestClient.h"
#include "browser/FakeBrowserBackend.h"

#include <QCoreApplication>

namespace {

const char *const Actions[] = {"get-databasehash", "associate",        "test-associate",
                               "get-logins",       "get-totp",         "set-login",
                               "generate-password", "lock-database",   "get-database-groups",
                               "change-public-keys"};

struct Service {
    FakeBrowserBackend backend;
    BrowserService service{backend};
    BrowserTestClient client;

    Service()
    {
        backend.AddEntry(QStringLiteral("Example"), QStringLiteral("alice"), QStringLiteral("pw"),
                         QStringLiteral("https://example.com/login"),
                         QStringLiteral("JBSWY3DPEHPK3PXP"));
        backend.AddEntry(QStringLiteral("Plain"), QStringLiteral("bob"), QStringLiteral("pw"),
                         QStringLiteral("http://example.com:8080/"));
        client.TakeKeyExchange(
                service.Handle(client.KeyExchangeRequest(BrowserTestClient::RandomNonce())));
        // The association "Browser" with the seeds' identification key: 32 times "k".
        service.Handle(client.Request(
                QStringLiteral("associate"),
                {{QStringLiteral("action"), QStringLiteral("associate")},
                 {QStringLiteral("key"), QString::fromLatin1(client.PublicKey().toBase64())},
                 {QStringLiteral("idKey"), QString::fromLatin1(QByteArray(32, 'k').toBase64())}},
                BrowserTestClient::RandomNonce()));
    }
};

void answered(const QByteArray &reply)
{
    if (reply.isEmpty())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The backend's associations file lives in a temporary folder, which
    // needs an application object for its paths.
    static int argc = 1;
    static char name[] = "fuzz_browser";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Service s;

    FuzzInput input(data, size);
    if (input.bytes.isEmpty())
        return 0;
    const uchar choice = uchar(input.bytes[0]);
    const QByteArray rest = input.bytes.mid(1);
    s.backend.unlocked = true;
    if (choice & 0x80) {
        answered(s.service.Handle(rest));
        return 0;
    }
    const QString action = QLatin1String(Actions[choice % std::size(Actions)]);
    const QByteArray nonce = BrowserTestClient::RandomNonce();
    answered(s.service.Handle(BrowserTestClient::Json(
            {{QStringLiteral("action"), action},
             {QStringLiteral("message"), QString::fromLatin1(s.client.SealBytes(rest, nonce))},
             {QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64())},
             {QStringLiteral("clientID"), s.client.ClientId()}})));
    return 0;
}
