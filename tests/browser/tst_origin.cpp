#include "browser/Origin.h"

#include <QTest>

// Whether an entry's address fills on a page: scheme, host and port equal, and
// nothing else of either address counts.
class TestOrigin : public QObject {
    Q_OBJECT
private slots:
    void entryFillsOnPage_data();
    void entryFillsOnPage();
    void originsAsText_data();
    void originsAsText();
    void pageNeedsWebScheme_data();
    void pageNeedsWebScheme();
    void indexKeyAgreesWithOrigin();
};

void TestOrigin::entryFillsOnPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fills");
    const QString page = QStringLiteral("https://example.com/login");
    QTest::newRow("same address") << page << "https://example.com/login" << true;
    QTest::newRow("other path") << page << "https://example.com/account/settings" << true;
    QTest::newRow("query and fragment") << page << "https://example.com/?next=/a#top" << true;
    QTest::newRow("no path") << page << "https://example.com" << true;
    QTest::newRow("no scheme is https") << page << "example.com/signin" << true;
    QTest::newRow("no scheme, bare host") << page << "example.com" << true;
    QTest::newRow("no scheme, spaces around") << page << "  example.com  " << true;
    QTest::newRow("no scheme on an http page") << "http://example.com/" << "example.com" << false;
    QTest::newRow("http entry, https page") << page << "http://example.com/login" << false;
    QTest::newRow("https entry, http page") << "http://example.com/" << "https://example.com/" << false;
    QTest::newRow("http both") << "http://example.com/a" << "http://example.com/b" << true;
    QTest::newRow("default port named") << page << "https://example.com:443/x" << true;
    QTest::newRow("default port on page") << "https://example.com:443/" << "example.com" << true;
    QTest::newRow("http default port") << "http://example.com/" << "http://example.com:80" << true;
    QTest::newRow("http's port on https") << page << "https://example.com:80/" << false;
    QTest::newRow("other port") << page << "https://example.com:8443/" << false;
    QTest::newRow("same other port") << "https://example.com:8443/a" << "example.com:8443/b" << true;
    QTest::newRow("port against none") << "https://example.com:8443/" << "example.com" << false;
    QTest::newRow("empty port is default") << page << "https://example.com:/" << true;
    QTest::newRow("www is another host") << page << "https://www.example.com/" << false;
    QTest::newRow("page on www, entry bare") << "https://www.example.com/" << "example.com" << false;
    QTest::newRow("deeper subdomain") << page << "https://login.example.com/" << false;
    QTest::newRow("parent domain") << "https://login.example.com/" << "example.com" << false;
    QTest::newRow("suffix is not a host") << page << "https://badexample.com/" << false;
    QTest::newRow("host letter case") << page << "HTTPS://Example.COM/Login" << true;
    QTest::newRow("trailing dot on entry") << page << "https://example.com./" << true;
    QTest::newRow("trailing dot on page") << "https://example.com./" << "example.com" << true;
    QTest::newRow("user info ignored") << page << "https://user:secret@example.com/" << true;
    QTest::newRow("user info, no scheme") << page << "user@example.com" << true;
    QTest::newRow("user info on page") << "https://me@example.com/" << "example.com" << true;
    QTest::newRow("user info hiding a host") << page << "https://example.com@evil.test/" << false;
    QTest::newRow("backslash ends the host") << page << "https://example.com\\login" << true;
    QTest::newRow("IDN against ACE")
            << "https://xn--bcher-kva.example/" << QString::fromUtf8("https://bücher.example/") << true;
    QTest::newRow("IDN on both") << QString::fromUtf8("https://bücher.example/")
                                 << QString::fromUtf8("bücher.example/login") << true;
    QTest::newRow("IDN capitals")
            << "https://xn--bcher-kva.example/" << QString::fromUtf8("BÜCHER.example") << true;
    QTest::newRow("IDN, other name")
            << "https://xn--bcher-kva.example/" << QString::fromUtf8("bucher.example") << false;
    QTest::newRow("IPv4") << "http://127.0.0.1:8080/" << "http://127.0.0.1:8080/login" << true;
    QTest::newRow("IPv4 other port") << "http://127.0.0.1:8080/" << "http://127.0.0.1:8081/" << false;
    QTest::newRow("IPv6") << "http://[::1]:8080/" << "http://[0:0::1]:8080/x" << true;
    QTest::newRow("localhost") << "http://localhost:3000/" << "http://localhost:3000" << true;
    QTest::newRow("no scheme with port") << "https://localhost:3000/" << "localhost:3000" << true;
    QTest::newRow("ftp") << "https://example.com/" << "ftp://example.com/" << false;
    QTest::newRow("javascript") << page << "javascript:alert(document.cookie)" << false;
    QTest::newRow("file") << page << "file:///home/me/example.com" << false;
    QTest::newRow("mailto") << page << "mailto:me@example.com" << false;
    QTest::newRow("data") << page << "data:text/html,example.com" << false;
    QTest::newRow("empty") << page << "" << false;
    QTest::newRow("blank") << page << "   " << false;
    QTest::newRow("scheme alone") << page << "https://" << false;
    QTest::newRow("no host") << page << "https:///login" << false;
    QTest::newRow("port too large") << page << "https://example.com:99999/" << false;
    QTest::newRow("port not a number") << page << "https://example.com:44x/" << false;
    QTest::newRow("two ports") << page << "https://example.com:443:443/" << false;
    QTest::newRow("space in host") << page << "https://exa mple.com/" << false;
    QTest::newRow("empty label") << page << "https://example..com/" << false;
    QTest::newRow("dot alone") << page << "https://./" << false;
    QTest::newRow("unclosed bracket") << page << "https://[::1/" << false;
    QTest::newRow("control character") << page << QStringLiteral("https://exam\u0001ple.com/") << false;
    QTest::newRow("lone surrogate") << page << QString(QChar(0xD800)) + "example.com" << false;
}

void TestOrigin::entryFillsOnPage()
{
    QFETCH(QString, page);
    QFETCH(QString, address);
    QFETCH(bool, fills);
    const auto pageOrigin = PageOrigin(page);
    QVERIFY(pageOrigin);
    const auto entryOrigin = EntryOrigin(address);
    QCOMPARE(entryOrigin.has_value() && *entryOrigin == *pageOrigin, fills);

    // The index's key from the stored UTF-8 says the same.
    std::string key;
    const QByteArray utf8 = address.toUtf8();
    QCOMPARE(EntryOriginKey(QUtf8StringView(utf8), key), entryOrigin.has_value());
    QCOMPARE(QString::fromStdString(key), entryOrigin ? entryOrigin->ToString() : QString());
}

void TestOrigin::originsAsText_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("https default") << "Example.com/a?b#c" << "https://example.com" << "example.com" << 443;
    QTest::newRow("http default") << "http://example.com:80/" << "http://example.com" << "example.com" << 80;
    QTest::newRow("other port") << "https://example.com:8443" << "https://example.com:8443"
                                << "example.com" << 8443;
    QTest::newRow("IDN") << QString::fromUtf8("https://bücher.example./") << "https://xn--bcher-kva.example"
                         << "xn--bcher-kva.example" << 443;
    QTest::newRow("IPv6") << "http://[::1]:8080/" << "http://[::1]:8080" << "[::1]" << 8080;
}

void TestOrigin::originsAsText()
{
    QFETCH(QString, address);
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const auto origin = EntryOrigin(address);
    QVERIFY(origin);
    QCOMPARE(origin->ToString(), text);
    QCOMPARE(origin->host, host);
    QCOMPARE(origin->port, port);
    QCOMPARE(PageOrigin(text), origin);
}

void TestOrigin::pageNeedsWebScheme_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("no scheme") << "example.com/login";
    QTest::newRow("host and port") << "example.com:443";
    QTest::newRow("about") << "about:blank";
    QTest::newRow("extension") << "moz-extension://0123-4567/popup.html";
    QTest::newRow("file") << "file:///tmp/login.html";
    QTest::newRow("empty") << "";
    QTest::newRow("junk") << "%%%://??";
}

void TestOrigin::pageNeedsWebScheme()
{
    QFETCH(QString, page);
    QVERIFY(!PageOrigin(page));
}

// The index keys entries on EntryOriginKey and looks pages up by
// PageOrigin(...).ToString(): on addresses assembled from pieces, valid and
// not, the two must agree, and neither may crash.
void TestOrigin::indexKeyAgreesWithOrigin()
{
    const QStringList schemes{"", "https://", "http://", "HTTP://", "ftp://", "//", "https:",
                              "javascript:", " "};
    const QStringList users{"", "me@", "me:pw@", "@", "a@b@"};
    const QStringList hosts{"example.com", "Example.COM.", QString::fromUtf8("bücher.example"),
                            "127.0.0.1", "[::1]", "[::1", "", ".", "a..b", "ex ample.com",
                            "ex%61mple.com", "xn--bcher-kva.example", "-", "_dmarc.example"};
    const QStringList ports{"", ":", ":443", ":80", ":8443", ":65536", ":-1", ":1:2", ":x"};
    const QStringList rests{"", "/", "/login?a=b#c", "?q", "#f", "\\back", "/é/ü"};
    int withOrigin = 0;
    for (const QString &scheme : schemes)
        for (const QString &user : users)
            for (const QString &host : hosts)
                for (const QString &port : ports)
                    for (const QString &rest : rests) {
                        const QString address = scheme + user + host + port + rest;
                        const auto origin = EntryOrigin(address);
                        std::string key;
                        const QByteArray utf8 = address.toUtf8();
                        QCOMPARE(EntryOriginKey(QUtf8StringView(utf8), key), origin.has_value());
                        if (!origin)
                            continue;
                        ++withOrigin;
                        QCOMPARE(QString::fromStdString(key), origin->ToString());
                        QCOMPARE(PageOrigin(origin->ToString()), origin);
                    }
    QVERIFY(withOrigin > 1000);
}

QTEST_APPLESS_MAIN(TestOrigin)
#include "tst_origin.moc"
