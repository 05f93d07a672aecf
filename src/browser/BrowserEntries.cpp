#include "browser/BrowserEntries.h"

#include "crypto/Sodium.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The key as PassCol compares keys (PassCol::FoldKey), as UTF-8 appended to
// out; ASCII keys, most of them, are lowered without a QString.
void appendFoldedKey(QUtf8StringView key, std::string &out)
{
    const size_t start = out.size();
    out.resize(start + size_t(key.size()));
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char c = key.data()[i];
        if (uchar(c) >= 0x80) {
            out.resize(start);
            out += PassCol::FoldKey(PassCol::Text(key)).toStdString();
            return;
        }
        out[start + size_t(i)] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

void BrowserEntries::Follow(const PassCol &entries)
{
    const qsizetype count = entries.Count();
    const qsizetype before = Count();
    BrowserEntries next;
    next.m_ids.resize(size_t(count) * IdBytes);
    next.m_sites.reserve(m_sites.size() + 32);
    next.m_siteEnds.reserve(size_t(count));
    next.m_origins.Start(count);
    // The id table goes on unless stale ids have come to outnumber the entries.
    if (m_idTable.Count() <= 2 * quint32(count) + 64) {
        next.m_idTable = std::move(m_idTable);
        next.m_positionOfId = std::move(m_positionOfId);
    }
    const bool keptTable = next.m_idTable.Count() > 0;
    next.m_idTable.Reserve(count, qsizetype(IdBytes) * count);

    // The entries are walked beside the previous reading's: an entry still at
    // the expected place, or one further on (an entry removed before it),
    // is found by one comparison. Only an entry found elsewhere or nowhere
    // needs the previous keys' table, built then.
    std::optional<ByteKeyTable> previousSites;
    qsizetype expected = 1;
    std::vector<qsizetype> fresh;  // positions that get a new id
    std::string origin;
    for (qsizetype position = 1; position <= count; ++position) {
        const PassCol::View view = entries.At(position);

        appendFoldedKey(view.Key, next.m_sites);
        next.m_siteEnds.push_back(quint32(next.m_sites.size()));
        const QByteArrayView site = next.siteAt(position);
        qsizetype from = 0;
        if (expected <= before && siteAt(expected) == site) {
            from = expected;
        } else if (expected + 1 <= before && siteAt(expected + 1) == site) {
            from = expected + 1;
        } else {
            if (!previousSites) {
                previousSites.emplace();
                previousSites->Reserve(before, qsizetype(m_sites.size()));
                for (qsizetype p = 1; p <= before; ++p)
                    previousSites->Add(siteAt(p));
            }
            // Keys are distinct, so the previous keys are numbered by position.
            from = previousSites->Find(site);
        }
        if (from != 0) {
            std::memcpy(next.idData(position), idAt(from).data(), IdBytes);
            expected = from + 1;
            if (from != position || !keptTable)
                next.placeId(position);
        } else {
            fresh.push_back(position);
        }

        if (EntryOriginKey(view.URL, origin))
            next.m_origins.Add(quint32(position), origin);
    }
    next.m_origins.Finish();
    // One call for all the new ids: a store read for the first time needs
    // one for every entry.
    if (!fresh.empty()) {
        (void)Sodium::Ready();
        std::string random(fresh.size() * IdBytes, '\0');
        randombytes_buf(random.data(), random.size());
        for (size_t i = 0; i < fresh.size(); ++i) {
            std::memcpy(next.idData(fresh[i]), random.data() + i * IdBytes, IdBytes);
            next.placeId(fresh[i]);
        }
    }
    *this = std::move(next);
}

// Records where the id at position is. An id that another entry of this
// reading already holds (two equal draws out of 2^128) is drawn again.
void BrowserEntries::placeId(qsizetype position)
{
    for (;;) {
        const QByteArrayView id = idAt(position);
        const quint32 number = m_idTable.Add(id);
        if (number > m_positionOfId.size()) {
            m_positionOfId.push_back(quint32(position));
            return;
        }
        const qsizetype holder = m_positionOfId[number - 1];
        const bool taken = holder != position && holder <= Count() && idAt(holder) == id;
        if (!taken) {
            m_positionOfId[number - 1] = quint32(position);
            return;
        }
        randombytes_buf(idData(position), IdBytes);
    }
}

QByteArrayView BrowserEntries::idAt(qsizetype position) const
{
    return QByteArrayView(m_ids.data() + (position - 1) * IdBytes, qsizetype(IdBytes));
}

char *BrowserEntries::idData(qsizetype position)
{
    return m_ids.data() + (position - 1) * IdBytes;
}

QByteArrayView BrowserEntries::siteAt(qsizetype position) const
{
    const quint32 start = position > 1 ? m_siteEnds[position - 2] : 0;
    return QByteArrayView(m_sites.data() + start, qsizetype(m_siteEnds[position - 1] - start));
}

std::vector<qsizetype> BrowserEntries::Matching(const Origin &page) const
{
    return m_origins.Positions(page.ToString().toUtf8());
}

QString BrowserEntries::IdOf(qsizetype position) const
{
    if (position < 1 || position > Count())
        return QString();
    return QString::fromLatin1(idAt(position).toByteArray().toHex());
}

qsizetype BrowserEntries::PositionOfId(QStringView id) const
{
    if (id.size() != 2 * qsizetype(IdBytes) || !std::all_of(id.begin(), id.end(), isHexDigit))
        return 0;
    const QByteArray bytes = QByteArray::fromHex(id.toLatin1());
    const quint32 number = m_idTable.Find(bytes);
    if (number == 0)
        return 0;
    // An id of an entry gone since may linger in the table.
    const qsizetype position = m_positionOfId[number - 1];
    return position <= Count() && idAt(position) == bytes ? position : 0;
}
