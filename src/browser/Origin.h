#pragma once

#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <optional>
#include <string>

// Scheme, host and port: what a page and an entry's address must share to fill.
// Nothing else of an address counts (path, query, fragment, user name), and
// nothing near it (another subdomain, the other scheme, another port).
struct Origin {
    QString scheme;  // "http" or "https", lower case
    QString host;    // lower case, IDN as ACE ("xn--..."), no trailing dot; IPv6 in brackets
    int port = 0;    // the effective port: 443/80 when the address names none
    QString ToString() const;  // "https://host" or "https://host:8443" (default port left out)
    friend bool operator==(const Origin &, const Origin &) = default;
};

// A page's address as the browser sends it; nothing unless http(s) with a host.
std::optional<Origin> PageOrigin(const QString &url);

// An entry's address; without a scheme it counts as https://. Nothing when it
// names no host, or a scheme other than http and https.
std::optional<Origin> EntryOrigin(QStringView address);

// EntryOrigin(address)'s ToString(), read from the stored UTF-8 text into key
// (replacing what it held): the index of many entries keys on it without a
// QString or QUrl per entry. False, and key empty, when the address has no origin.
bool EntryOriginKey(QUtf8StringView address, std::string &key);
