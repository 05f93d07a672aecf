#include "entries/Merge.h"

#include <QMultiHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <initializer_list>

namespace Merge {

namespace {

// Whether two entries are equal apart from their sites.
bool sameValues(const PassItem &a, const PassItem &b)
{
    return a.UserName == b.UserName && a.PassWord == b.PassWord && a.URL == b.URL
           && a.Notes == b.Notes && a.Otp == b.Otp;
}

} // namespace

bool SameEntry(const PassItem &a, const PassItem &b)
{
    return sameValues(a, b) && PassCol::FoldKey(a.Site) == PassCol::FoldKey(b.Site);
}

bool Identical(const PassItem &a, const PassItem &b)
{
    return sameValues(a, b) && a.Site == b.Site;
}

QString CopySite(const QString &site, int number)
{
    if (number <= 1)
        return site + QStringLiteral(" (other copy)");
    return site + QStringLiteral(" (other copy %1)").arg(number);
}

std::optional<QString> CopiedSite(const QString &copySite)
{
    static const QRegularExpression suffix(
            QStringLiteral(" \\(other copy(?: ([1-9][0-9]{0,8}))?\\)\\z"));
    const auto match = suffix.match(copySite);
    if (!match.hasMatch())
        return std::nullopt;
    const QString number = match.captured(1);
    if (number == QLatin1String("1"))
        return std::nullopt;
    return copySite.first(match.capturedStart());
}

namespace {

// The entry under site, or null; built afresh, so it is held, not pointed to.
PassCol::ItemPtr find(const PassCol &entries, const QString &site)
{
    const auto found = entries.Item(site);
    return found ? found.value() : nullptr;
}

// The entries of a collection that sit under a copy name, by the folded site
// they were copied from.
class CopyIndex {
public:
    explicit CopyIndex(const PassCol &entries)
    {
        for (const auto &item : entries)
            if (const auto copied = CopiedSite(item->Site))
                m_copies.insert(PassCol::FoldKey(*copied), item);
    }

    bool holds(const PassItem &entry) const
    {
        const auto copies = m_copies.values(PassCol::FoldKey(entry.Site));
        return std::any_of(copies.cbegin(), copies.cend(),
                           [&](const PassCol::ItemPtr &copy) { return sameValues(*copy, entry); });
    }

private:
    QMultiHash<QString, PassCol::ItemPtr> m_copies;
};

// Builds the merged collection from fresh entries. A copy's name is the first
// that no entry of either side holds and no earlier copy took, so it can
// never clash with an entry placed after it.
class Builder {
public:
    explicit Builder(std::initializer_list<const PassCol *> sides)
    {
        for (const PassCol *side : sides)
            for (const auto &item : *side)
                m_taken.insert(PassCol::FoldKey(item->Site));
    }

    // Adds item under site, and returns the site it went under: a copy's name
    // when site is already in the result, which only a collection keyed other
    // than by site can cause.
    QString add(const PassItem &item, const QString &site)
    {
        if (!m_out.Append({site, item.UserName, item.PassWord, item.URL, item.Notes, item.Otp}))
            return addCopy(item);
        m_taken.insert(PassCol::FoldKey(site));
        return site;
    }

    // Adds item under the first free copy name of its site, and returns that name.
    QString addCopy(const PassItem &item)
    {
        for (int number = 1;; ++number) {
            const QString site = CopySite(item.Site, number);
            if (!m_taken.contains(PassCol::FoldKey(site)) && !m_out.Contains(site))
                return add(item, site);
        }
    }

    PassCol take() { return std::move(m_out); }

private:
    PassCol m_out;
    QSet<QString> m_taken;
};

} // namespace

ThreeWayResult ThreeWay(const PassCol &base, const PassCol &mine, const PassCol &theirs,
                        KeepDeleted keep)
{
    ThreeWayResult result;
    Builder out({&mine, &theirs});

    // One site as the sides hold it; mine and theirs are not both missing.
    const auto settle = [&](const PassItem *was, const PassItem *m, const PassItem *t) {
        if (m && t) {
            // A side that only changed the letter case of the site changed it too.
            const bool mineChanged = !was || !Identical(*was, *m);
            const bool theirsChanged = !was || !Identical(*was, *t);
            if (!theirsChanged || Identical(*m, *t)) {
                out.add(*m, m->Site);
            } else if (!mineChanged) {
                out.add(*t, t->Site);
            } else if (SameEntry(*m, *t)) {
                // Both changed it alike but for the site's letter case: one is enough.
                out.add(*m, m->Site);
            } else {
                const QString site = out.add(*m, m->Site);
                result.keptTwice.append({site, out.addCopy(*t)});
            }
            return;
        }
        const PassItem &held = m ? *m : *t;
        const Side deletedBy = m ? Side::Theirs : Side::Mine;
        if (!was) {
            out.add(held, held.Site);
        } else if (!Identical(*was, held)) {
            result.keptDespiteDeletion.append({out.add(held, held.Site), deletedBy});
        } else {
            result.deletions.append({held.Site, deletedBy});
            if (keep == KeepDeleted::All
                || (keep == KeepDeleted::DeletedByTheirs && deletedBy == Side::Theirs))
                out.add(held, held.Site);
        }
    };

    for (const auto &t : theirs)
        settle(find(base, t->Site).get(), find(mine, t->Site).get(), t.get());
    for (const auto &m : mine)
        if (!find(theirs, m->Site))
            settle(find(base, m->Site).get(), m.get(), nullptr);
    result.entries = out.take();
    return result;
}

TwoWayResult TwoWay(const PassCol &store, const PassCol &other)
{
    TwoWayResult result;
    Builder out({&store, &other});
    const CopyIndex storeCopies(store);

    for (const auto &s : store) {
        const QString site = out.add(*s, s->Site);
        const PassCol::ItemPtr o = find(other, s->Site);
        if (o && !SameEntry(*s, *o) && !storeCopies.holds(*o))
            result.keptTwice.append({site, out.addCopy(*o)});
    }
    for (const auto &o : other)
        if (!find(store, o->Site))
            result.added.append(out.add(*o, o->Site));
    result.entries = out.take();
    return result;
}

QStringList NotHeld(const PassCol &entries, const PassCol &copy)
{
    const CopyIndex copies(entries);
    QStringList missing;
    for (const auto &item : copy) {
        const PassCol::ItemPtr own = find(entries, item->Site);
        if (!(own && SameEntry(*own, *item)) && !copies.holds(*item))
            missing.append(item->Site);
    }
    return missing;
}

} // namespace Merge
