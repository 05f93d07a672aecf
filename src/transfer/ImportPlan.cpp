#include "transfer/ImportPlan.h"

#include "entries/PassCol.h"
#include "entries/PassItem.h"

#include <QSet>
#include <QUrl>

namespace ImportPlan {

namespace {

using Transfer::Record;

const QChar Separator(0x1F);

// The five fields besides the site as one key; the unit separator keeps the
// fields apart.
QString contentKey(const Record &r)
{
    return QStringList{r.userName, r.password, r.url, r.notes, r.otp}.join(Separator);
}

// The record as the store keeps it: a one-time password that codes cannot be
// computed from (a counter-based one, say) goes into the notes under its label,
// before the group line that an export looks for last.
Record asStored(Record r)
{
    if (!r.otp.isEmpty() && !PassItem::CheckOtp(r.otp)) {
        const QString line = QStringLiteral("One-time password: ") + r.otp;
        const qsizetype last = r.notes.lastIndexOf(u'\n') + 1;
        if (r.inNotes.contains(QStringLiteral("Group"))
            && QStringView(r.notes).sliced(last).startsWith(QStringLiteral("Group: ")))
            r.notes.insert(last, line + u'\n');
        else
            r.notes += (r.notes.isEmpty() ? QString() : QStringLiteral("\n")) + line;
        r.otp.clear();
        r.inNotes << QStringLiteral("One-time password");
    }
    return r;
}

QString hostOf(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QUrl url(trimmed);
    if (!url.host().isEmpty())
        return url.host();
    return QUrl::fromUserInput(trimmed).host();
}

QString baseName(const Record &r)
{
    if (!r.site.isEmpty())
        return r.site;
    if (const QString host = hostOf(r.url); !host.isEmpty())
        return host;
    if (!r.userName.isEmpty())
        return r.userName;
    return QStringLiteral("Untitled");
}

// The name a record takes when its base name is taken, before numbering.
QString secondName(const QString &base, const QString &userName)
{
    return QStringLiteral("%1 (%2)").arg(base, userName.isEmpty() ? QStringLiteral("2") : userName);
}

// The entries and stored rows by their content and site, letter case folded,
// so that a row is found among them in constant time whatever their number.
class Stored {
public:
    void Add(const QString &content, const QString &site)
    {
        const QString folded = PassCol::FoldKey(site);
        m_named.insert(content + Separator + folded);
        // "NAME N", N from 2 up: what the numbering makes of NAME.
        const qsizetype space = folded.lastIndexOf(u' ');
        const QStringView number = QStringView(folded).sliced(space + 1);
        bool ok = false;
        const qlonglong n = number.toLongLong(&ok);
        if (space > 0 && ok && n >= 2 && number == QString::number(n))
            m_numbered.insert(content + Separator + folded.left(space));
    }

    // Whether an entry of this content has the base name, the second name,
    // or the second name numbered.
    bool Holds(const QString &content, const QString &base, const QString &second) const
    {
        const QString key = content + Separator;
        const QString foldedSecond = PassCol::FoldKey(second);
        return m_named.contains(key + PassCol::FoldKey(base))
                || m_named.contains(key + foldedSecond) || m_numbered.contains(key + foldedSecond);
    }

private:
    QSet<QString> m_named;
    QSet<QString> m_numbered;
};

} // namespace

QString FreeName(const QString &base, const QString &userName,
                 const std::function<bool(const QString &)> &taken)
{
    if (!taken(base))
        return base;
    const QString second = secondName(base, userName);
    QString name = second;
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1 %2").arg(second).arg(n);
    return name;
}

Plan Make(const QList<Record> &incoming, const QList<Record> &existing, const Refusal &refusal)
{
    Plan plan;
    QSet<QString> taken;
    Stored stored;
    for (const Record &r : existing) {
        taken.insert(PassCol::FoldKey(r.site));
        stored.Add(contentKey(r), r.site);
    }
    for (const Record &original : incoming) {
        Record r = asStored(original);
        const QString content = contentKey(r);
        const QString base = baseName(r);
        const QString second = secondName(base, r.userName);
        if (stored.Holds(content, base, second)) {
            ++plan.alreadyStored;
            continue;
        }
        const QString name = FreeName(base, r.userName, [&](const QString &candidate) {
            return taken.contains(PassCol::FoldKey(candidate));
        });
        r.site = name;
        if (const auto why = refusal(r)) {
            plan.leftOut.append({r.line, *why});
            continue;
        }
        if (name != base)
            plan.renames << QStringLiteral("%1 -> %2").arg(base, name);
        taken.insert(PassCol::FoldKey(name));
        stored.Add(content, name);
        plan.toAdd.append(std::move(r));
    }
    return plan;
}

} // namespace ImportPlan
