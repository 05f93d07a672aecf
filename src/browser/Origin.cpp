#include "browser/Origin.h"

#include <QByteArray>
#include <QUrl>

#include <string_view>

namespace {

constexpr std::string_view Https = "https://";
constexpr std::string_view Http = "http://";

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool sameLetters(std::string_view text, std::string_view lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != lowerCase[i])
            return false;
    return true;
}

bool isSchemeChar(char c)
{
    return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
}

// What an ASCII host name may hold; anything else is either an IDN (or an
// escape) for the slow path or no host at all.
bool isHostChar(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Where the authority ends: browsers take a backslash for a slash in web addresses.
size_t authorityEnd(std::string_view s)
{
    size_t end = 0;
    while (end < s.size() && s[end] != '/' && s[end] != '?' && s[end] != '#' && s[end] != '\\')
        ++end;
    return end;
}

// "host:8443/..." without a scheme: what follows the colon is a port.
bool startsWithPort(std::string_view afterColon)
{
    const std::string_view digits = afterColon.substr(0, authorityEnd(afterColon));
    if (digits.empty())
        return false;
    for (char c : digits)
        if (!isDigit(c))
            return false;
    return true;
}

// The port's text after the colon; an empty one is the scheme's default.
bool readPort(std::string_view text, int defaultPort, int &port)
{
    if (text.empty()) {
        port = defaultPort;
        return true;
    }
    if (text.size() > 5)
        return false;
    int value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > 65535)
        return false;
    port = value;
    return true;
}

// An IPv6 literal, brackets included, in the form browsers give it.
bool appendIpv6(std::string_view bracketed, std::string &out)
{
    for (char c : bracketed.substr(1, bracketed.size() - 2))
        if (!isDigit(c) && !(lower(c) >= 'a' && lower(c) <= 'f') && c != ':' && c != '.')
            return false;
    const QUrl url(QStringLiteral("http://")
                   + QString::fromLatin1(bracketed.data(), qsizetype(bracketed.size())));
    const QString host = url.host();
    if (!url.isValid() || host.isEmpty())
        return false;
    out += '[';
    out += host.toLower().toStdString();
    out += ']';
    return true;
}

// Appends the host in lower case, an IDN in its ACE form, without a trailing dot.
bool appendHost(std::string_view raw, std::string &out)
{
    if (raw.size() > 2 && raw.front() == '[' && raw.back() == ']')
        return appendIpv6(raw, out);
    if (!raw.empty() && raw.back() == '.')
        raw.remove_suffix(1);
    const size_t start = out.size();
    out.resize(start + raw.size());
    bool plain = true;
    for (size_t i = 0; i < raw.size(); ++i) {
        plain = plain && isHostChar(raw[i]);
        out[start + i] = lower(raw[i]);
    }
    if (!plain) {
        out.resize(start);
        for (char c : raw)
            if (uchar(c) < 0x80 && !isHostChar(c) && c != '%')
                return false;
        const QByteArray decoded =
                QByteArray::fromPercentEncoding(QByteArray(raw.data(), qsizetype(raw.size())));
        const QByteArray ace = QUrl::toAce(QString::fromUtf8(decoded));
        for (char c : ace) {
            if (!isHostChar(c))
                return false;
            out += lower(c);
        }
        if (out.size() > start && out.back() == '.')
            out.pop_back();
    }
    const std::string_view host = std::string_view(out).substr(start);
    return !host.empty() && host.front() != '.' && host.back() != '.'
           && host.find("..") == std::string_view::npos;
}

struct Parsed {
    bool https = true;
    int port = 0;
    size_t hostStart = 0;
};

// Reads text's origin into out as "scheme://host", the port aside.
bool parse(std::string_view text, bool schemeRequired, Parsed &parsed, std::string &out)
{
    out.clear();
    // Only the scheme, the host and the port are read, each checked as it is:
    // the rest of the address may hold anything.
    const std::string_view s = trimmed(text);
    size_t schemeEnd = 0;
    if (!s.empty() && isAlpha(s.front())) {
        schemeEnd = 1;
        while (schemeEnd < s.size() && isSchemeChar(s[schemeEnd]))
            ++schemeEnd;
    }
    std::string_view rest;
    if (schemeEnd > 0 && schemeEnd < s.size() && s[schemeEnd] == ':'
        && !startsWithPort(s.substr(schemeEnd + 1))) {
        // A named scheme: only http and https with an authority have an origin;
        // javascript:, mailto:, data: and the like have none.
        const std::string_view scheme = s.substr(0, schemeEnd);
        const std::string_view after = s.substr(schemeEnd + 1);
        if (!after.starts_with("//"))
            return false;
        if (sameLetters(scheme, "https"))
            parsed.https = true;
        else if (sameLetters(scheme, "http"))
            parsed.https = false;
        else
            return false;
        rest = after.substr(2);
    } else {
        if (schemeRequired)
            return false;
        parsed.https = true;
        rest = s.starts_with("//") ? s.substr(2) : s;
    }

    std::string_view authority = rest.substr(0, authorityEnd(rest));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return false;
            port = after.substr(1);
        }
    } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (!readPort(port, parsed.https ? 443 : 80, parsed.port))
        return false;
    out += parsed.https ? Https : Http;
    parsed.hostStart = out.size();
    if (!appendHost(host, out)) {
        out.clear();
        return false;
    }
    return true;
}

int defaultPort(bool https)
{
    return https ? 443 : 80;
}

std::optional<Origin> toOrigin(const QByteArray &utf8, bool schemeRequired)
{
    Parsed parsed;
    std::string text;
    if (!parse(std::string_view(utf8.constData(), size_t(utf8.size())), schemeRequired, parsed,
               text))
        return std::nullopt;
    Origin origin;
    origin.scheme = parsed.https ? QStringLiteral("https") : QStringLiteral("http");
    origin.host = QString::fromLatin1(text.data() + parsed.hostStart,
                                      qsizetype(text.size() - parsed.hostStart));
    origin.port = parsed.port;
    return origin;
}

} // namespace

QString Origin::ToString() const
{
    QString text = scheme + QStringLiteral("://") + host;
    if (port != defaultPort(scheme == QLatin1String("https")))
        text += QLatin1Char(':') + QString::number(port);
    return text;
}

std::optional<Origin> PageOrigin(const QString &url)
{
    return toOrigin(url.toUtf8(), true);
}

std::optional<Origin> EntryOrigin(QStringView address)
{
    return toOrigin(address.toUtf8(), false);
}

bool EntryOriginKey(QUtf8StringView address, std::string &key)
{
    Parsed parsed;
    if (!parse(std::string_view(address.data(), size_t(address.size())), false, parsed, key))
        return false;
    if (parsed.port != defaultPort(parsed.https)) {
        key += ':';
        key += std::to_string(parsed.port);
    }
    return true;
}
