#include "transfer/ImportPlan.h"

#include "entries/PassCol.h"

#include <QSet>
#include <QUrl>

namespace ImportPlan {

namespace {

using Transfer::Record;

// The six fields as one key; the unit separator keeps fields apart.
QString fieldsKey(const Record &r)
{
    return QStringList{r.site, r.userName, r.password, r.url, r.notes, r.otp}.join(QChar(0x1F));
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

} // namespace

Plan Make(const QList<Record> &incoming, const QList<Record> &existing, const Refusal &refusal)
{
    Plan plan;
    QSet<QString> taken;
    QSet<QString> stored;
    for (const Record &r : existing) {
        taken.insert(PassCol::FoldKey(r.site));
        stored.insert(fieldsKey(r));
    }
    for (const Record &original : incoming) {
        const QString key = fieldsKey(original);
        if (stored.contains(key)) {
            ++plan.alreadyStored;
            continue;
        }
        Record r = original;
        const QString base = baseName(r);
        QString name = base;
        if (taken.contains(PassCol::FoldKey(name))) {
            const QString second = QStringLiteral("%1 (%2)").arg(
                    base, r.userName.isEmpty() ? QStringLiteral("2") : r.userName);
            name = second;
            for (int n = 2; taken.contains(PassCol::FoldKey(name)); ++n)
                name = QStringLiteral("%1 %2").arg(second).arg(n);
        }
        r.site = name;
        if (const auto why = refusal(r)) {
            plan.leftOut.append({r.line, *why});
            continue;
        }
        if (name != base)
            plan.renames << QStringLiteral("%1 -> %2").arg(base, name);
        taken.insert(PassCol::FoldKey(name));
        stored.insert(key);
        plan.toAdd.append(std::move(r));
    }
    return plan;
}

} // namespace ImportPlan
