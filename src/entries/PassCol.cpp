#include "entries/PassCol.h"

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

namespace {

bool isAscii(const QString &key)
{
    for (QChar c : key)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t lowerAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
}

} // namespace

bool operator==(const PassCol::FoldedKey &a, const PassCol::FoldedKey &b)
{
    if (!isAscii(a.key) || !isAscii(b.key))
        return PassCol::FoldKey(a.key) == PassCol::FoldKey(b.key);
    if (a.key.size() != b.key.size())
        return false;
    for (qsizetype i = 0; i < a.key.size(); ++i)
        if (lowerAscii(a.key[i]) != lowerAscii(b.key[i]))
            return false;
    return true;
}

size_t qHash(const PassCol::FoldedKey &k, size_t seed)
{
    if (!isAscii(k.key))
        return qHash(PassCol::FoldKey(k.key), seed);
    // The same hash as the folded text's, lowered on the stack.
    QVarLengthArray<char16_t, 256> folded(k.key.size());
    for (qsizetype i = 0; i < k.key.size(); ++i)
        folded[i] = lowerAscii(k.key[i]);
    return qHash(QStringView(folded.constData(), folded.size()), seed);
}

void PassCol::Reserve(qsizetype count)
{
    m_items.reserve(size_t(count));
    m_keys.reserve(size_t(count));
    m_byKey.reserve(count);
}

Result<PassCol::ItemPtr> PassCol::Add(const QString &Site, const QString &UserName,
                                      const QString &PassWord, const QString &URL,
                                      const QString &sKey)
{
    const QString key = sKey.isEmpty() ? Site : sKey;
    const FoldedKey folded{key};
    if (m_byKey.contains(folded))
        return Error{ErrorKind::DuplicateKey,
                     QStringLiteral("An entry named \"%1\" already exists.").arg(key)};

    auto item = std::make_shared<PassItem>();
    item->Site = Site;
    item->UserName = UserName;
    item->PassWord = PassWord;
    item->URL = URL;
    item->Key = key;
    m_items.push_back(item);
    m_keys.push_back(key);
    m_byKey.insert(folded, item);
    return item;
}

Result<PassCol::ItemPtr> PassCol::Add(const PassItem &entry)
{
    auto added = Add(entry.Site, entry.UserName, entry.PassWord, entry.URL);
    if (added) {
        added.value()->Notes = entry.Notes;
        added.value()->Otp = entry.Otp;
    }
    return added;
}

Result<PassCol::ItemPtr> PassCol::Item(qsizetype position) const
{
    if (position < 1 || position > Count())
        return Error{ErrorKind::OutOfRange,
                     QStringLiteral("There is no entry at position %1 (the collection holds %2).")
                             .arg(position)
                             .arg(Count())};
    return m_items[size_t(position - 1)];
}

Result<PassCol::ItemPtr> PassCol::Item(const QString &key) const
{
    const auto found = m_byKey.constFind(FoldedKey{key});
    if (found == m_byKey.cend())
        return Error{ErrorKind::NotFound, QStringLiteral("No entry is named \"%1\".").arg(key)};
    return found.value();
}

bool PassCol::Contains(const QString &key) const
{
    return m_byKey.contains(FoldedKey{key});
}

qsizetype PassCol::positionOf(const ItemPtr &item) const
{
    return std::find(m_items.cbegin(), m_items.cend(), item) - m_items.cbegin() + 1;
}

Status PassCol::Remove(qsizetype position)
{
    const auto item = Item(position);
    if (!item)
        return item.error();
    const auto index = position - 1;
    m_byKey.remove(FoldedKey{m_keys[size_t(index)]});
    m_items.erase(m_items.begin() + index);
    m_keys.erase(m_keys.begin() + index);
    return {};
}

Status PassCol::Remove(const QString &key)
{
    const auto item = Item(key);
    if (!item)
        return item.error();
    return Remove(positionOf(item.value()));
}
