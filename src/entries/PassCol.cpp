#include "entries/PassCol.h"

#include "crypto/SecretBytes.h"
#include "platform/HugePages.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>

QString PassCol::FoldKey(const QString &key)
{
    // For ASCII text case folding is lowering A to Z, and most keys are ASCII:
    // folded here without Unicode's tables, and without a copy when there is
    // nothing to lower. Any other character may fold to ASCII (the Kelvin
    // sign to "k"), so such a key takes the full folding.
    bool upper = false;
    for (QChar c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return key.toCaseFolded();
        upper = upper || (u >= u'A' && u <= u'Z');
    }
    if (!upper)
        return key;
    QString folded = key;
    for (QChar &c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

QString PassCol::Text(QUtf8StringView stored)
{
    const QByteArrayView bytes(stored.data(), stored.size());
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    // A field may begin with U+FEFF; it is text here, not a byte-order mark.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

namespace {

template <typename Char>
bool isAscii(const Char *text, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (unsigned(text[i]) >= 0x80)
            return false;
    return true;
}

bool isAscii(QUtf8StringView text)
{
    return isAscii(reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

bool isAscii(QStringView text)
{
    return isAscii(text.utf16(), text.size());
}

template <typename Char>
char lowerAscii(Char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : char(c);
}

// Every key hashes as the UTF-8 of its folded form, ASCII lowered on the stack.
template <typename Char>
quint32 hashLowered(const Char *text, qsizetype n)
{
    QVarLengthArray<char, 256> folded(n);
    for (qsizetype i = 0; i < n; ++i)
        folded[i] = lowerAscii(text[i]);
    return quint32(qHash(QByteArrayView(folded.constData(), n), QHashSeed::globalSeed()));
}

quint32 hashFolded(const QString &key)
{
    return quint32(qHash(QByteArrayView(PassCol::FoldKey(key).toUtf8()), QHashSeed::globalSeed()));
}

bool sameKey(QStringView key, QUtf8StringView stored)
{
    if (isAscii(key) && isAscii(stored)) {
        if (key.size() != stored.size())
            return false;
        for (qsizetype i = 0; i < key.size(); ++i)
            if (lowerAscii(key[i].unicode()) != lowerAscii(stored.data()[i]))
                return false;
        return true;
    }
    return PassCol::FoldKey(key.toString()) == PassCol::FoldKey(PassCol::Text(stored));
}

// Sets text to view's characters, in its own storage where that suffices; what
// it held before is wiped, not left behind in freed or unused memory.
void assign(QString &text, QUtf8StringView view)
{
    const qsizetype n = view.size();
    if (!isAscii(view) || !text.isDetached()) {
        Wipe(text);
        text = PassCol::Text(view);
        return;
    }
    if (text.size() > n)
        std::fill(text.begin() + n, text.end(), QChar());
    ResizeWiping(text, n);
    QChar *out = text.data();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = QChar(char16_t(static_cast<unsigned char>(view.data()[i])));
}

} // namespace

quint32 PassCol::hashOf(QUtf8StringView key)
{
    if (isAscii(key))
        return hashLowered(reinterpret_cast<const unsigned char *>(key.data()), key.size());
    return hashFolded(PassCol::Text(key));
}

quint32 PassCol::hashOf(QStringView key)
{
    if (isAscii(key))
        return hashLowered(key.utf16(), key.size());
    return hashFolded(key.toString());
}

QUtf8StringView PassCol::field(const Record &record, Field which) const
{
    quint32 offset = record.offset;
    for (int f = 0; f < which; ++f)
        offset += record.length[f];
    return m_arena->View(offset, record.length[which]);
}

QUtf8StringView PassCol::keyOf(qsizetype index) const
{
    const Record &record = m_records[size_t(index)];
    return record.length[KeyField] == KeyIsSite ? field(record, SiteField)
                                                : field(record, KeyField);
}

qsizetype PassCol::find(QStringView key) const
{
    return find(key, hashOf(key));
}

qsizetype PassCol::find(QStringView key, quint32 hash) const
{
    if (m_slots.empty())
        return 0;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.position == 0)
            return 0;
        if (slot.hash == hash && sameKey(key, keyOf(slot.position - 1)))
            return slot.position;
    }
}

void PassCol::rehash(size_t slotCount)
{
    Slots old(slotCount);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.position == 0)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].position != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void PassCol::eraseSlot(quint32 position)
{
    const size_t mask = m_slots.size() - 1;
    size_t hole = 0;
    while (m_slots[hole].position != position)
        ++hole;
    // Linear probing's deletion: each later slot of the run moves into the
    // hole unless its home lies cyclically after the hole.
    for (size_t j = (hole + 1) & mask; m_slots[j].position != 0; j = (j + 1) & mask) {
        const size_t home = m_slots[j].hash & mask;
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!stays) {
            m_slots[hole] = m_slots[j];
            hole = j;
        }
    }
    m_slots[hole] = {};
    for (Slot &slot : m_slots)
        if (slot.position > position)
            --slot.position;
}

void PassCol::Reserve(qsizetype count, qsizetype textBytes)
{
    if (size_t(count) > m_records.capacity()) {
        m_records.reserve(size_t(count));
        AdviseHugePages(m_records.data(), m_records.capacity() * sizeof(Record));
    }
    size_t slotCount = 16;
    while (slotCount < 2 * size_t(count))
        slotCount *= 2;
    if (slotCount > m_slots.size())
        rehash(slotCount);
    if (textBytes > 0) {
        // Growing moves the text: a shared arena is left to its other holders.
        if (!m_arena)
            m_arena = std::make_shared<EntryArena>();
        else if (m_arena.use_count() > 1)
            m_arena = std::make_shared<EntryArena>(*m_arena);
        m_arena->Reserve(size_t(textBytes));
    }
}

Status PassCol::append(const Fields &entry, QStringView key)
{
    const quint32 hash = hashOf(key);
    if (2 * (m_records.size() + 1) > m_slots.size())
        rehash(std::max<size_t>(16, 2 * m_slots.size()));
    // The probe's slot is a cache miss in a large index: fetched while the
    // text is copied, which a duplicate then takes back.
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    __builtin_prefetch(&m_slots[slot]);
    // A shared arena is left to its other holders, as it is.
    if (!m_arena)
        m_arena = std::make_shared<EntryArena>();
    else if (m_arena.use_count() > 1)
        m_arena = std::make_shared<EntryArena>(*m_arena);
    Record record;
    record.offset = quint32(m_arena->Size());
    const QStringView fields[] = {entry.Site, entry.UserName, entry.PassWord,
                                  entry.URL,  entry.Notes,    entry.Otp};
    const bool keyIsSite = key == entry.Site;
    for (int f = 0; f <= KeyField; ++f) {
        if (f == KeyField && keyIsSite) {
            record.length[f] = KeyIsSite;
            break;
        }
        record.length[f] = m_arena->Append(f == KeyField ? key : fields[f]);
    }
    // One probe finds a duplicate or the free slot the new entry takes.
    for (; m_slots[slot].position != 0; slot = (slot + 1) & mask)
        if (m_slots[slot].hash == hash && sameKey(key, keyOf(m_slots[slot].position - 1))) {
            m_arena->Truncate(record.offset);
            return Error{ErrorKind::DuplicateKey,
                         QStringLiteral("An entry named \"%1\" already exists.").arg(key)};
        }
    m_records.push_back(record);
    m_slots[slot] = {quint32(m_records.size()), hash};
    return {};
}

Status PassCol::Append(const Fields &entry)
{
    return append(entry, entry.Site);
}

Result<PassCol::ItemPtr> PassCol::Add(const QString &Site, const QString &UserName,
                                      const QString &PassWord, const QString &URL,
                                      const QString &sKey)
{
    if (const Status added = append({Site, UserName, PassWord, URL, {}, {}},
                                    sKey.isEmpty() ? QStringView(Site) : QStringView(sKey));
        !added)
        return added.error();
    return Item(Count());
}

Result<PassCol::ItemPtr> PassCol::Add(const PassItem &entry)
{
    if (const Status added = Append({entry.Site, entry.UserName, entry.PassWord, entry.URL,
                                     entry.Notes, entry.Otp});
        !added)
        return added.error();
    return Item(Count());
}

PassCol::View PassCol::At(qsizetype position) const
{
    const Record &record = m_records[size_t(position - 1)];
    // The fields lie back to back: one running offset finds them all.
    QUtf8StringView f[FieldCount];
    quint32 offset = record.offset;
    for (int i = SiteField; i < KeyField; ++i) {
        f[i] = m_arena->View(offset, record.length[i]);
        offset += record.length[i];
    }
    f[KeyField] = record.length[KeyField] == KeyIsSite ? f[SiteField]
                                                      : m_arena->View(offset, record.length[KeyField]);
    return {f[SiteField], f[UserNameField], f[PassWordField], f[URLField],
            f[KeyField],  f[NotesField],    f[OtpField]};
}

void PassCol::Read(qsizetype position, PassItem &item) const
{
    const View view = At(position);
    assign(item.Site, view.Site);
    assign(item.UserName, view.UserName);
    assign(item.PassWord, view.PassWord);
    assign(item.URL, view.URL);
    assign(item.Key, view.Key);
    assign(item.Notes, view.Notes);
    assign(item.Otp, view.Otp);
}

Result<PassCol::ItemPtr> PassCol::Item(qsizetype position) const
{
    if (position < 1 || position > Count())
        return Error{ErrorKind::OutOfRange,
                     QStringLiteral("There is no entry at position %1 (the collection holds %2).")
                             .arg(position)
                             .arg(Count())};
    auto item = std::make_shared<PassItem>();
    Read(position, *item);
    return ItemPtr(std::move(item));
}

Result<PassCol::ItemPtr> PassCol::Item(const QString &key) const
{
    const qsizetype position = find(key);
    if (position == 0)
        return Error{ErrorKind::NotFound, QStringLiteral("No entry is named \"%1\".").arg(key)};
    return Item(position);
}

bool PassCol::Contains(const QString &key) const
{
    return find(key) != 0;
}

qsizetype PassCol::PositionOf(const QString &key) const
{
    return find(key);
}

Status PassCol::Remove(qsizetype position)
{
    if (position < 1 || position > Count())
        return Error{ErrorKind::OutOfRange,
                     QStringLiteral("There is no entry at position %1 (the collection holds %2).")
                             .arg(position)
                             .arg(Count())};
    const Record &record = m_records[size_t(position - 1)];
    // A shared arena still holds the entry for its other holders.
    if (m_arena.use_count() == 1) {
        quint32 length = 0;
        for (int f = 0; f < FieldCount; ++f)
            if (record.length[f] != KeyIsSite)
                length += record.length[f];
        m_arena->Wipe(record.offset, length);
    }
    eraseSlot(quint32(position));
    m_records.erase(m_records.begin() + (position - 1));
    return {};
}

Status PassCol::Remove(const QString &key)
{
    const qsizetype position = find(key);
    if (position == 0)
        return Error{ErrorKind::NotFound, QStringLiteral("No entry is named \"%1\".").arg(key)};
    return Remove(position);
}
