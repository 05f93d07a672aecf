#include "transfer/EnpassJson.h"

#include "transfer/JsonFields.h"
#include "transfer/LeftOutReasons.h"
#include "transfer/NoteLabels.h"

#include <QHash>
#include <QJsonArray>

namespace EnpassJson {

namespace {

using Transfer::ReadResult;
using Transfer::Record;
using namespace JsonFields;

// Folder paths by id; a folder names its parent.
class Folders {
public:
    explicit Folders(const QJsonArray &list)
    {
        for (const QJsonValue &entry : list) {
            const QJsonObject folder = entry.toObject();
            m_folders.insert(string(folder, "uuid"),
                             {string(folder, "title"), string(folder, "parent_uuid")});
        }
    }

    QString Path(const QString &uuid) const
    {
        QStringList steps;
        QString at = uuid;
        // A parent loop in a damaged file ends after as many steps as folders.
        for (qsizetype n = 0; m_folders.contains(at) && n <= m_folders.size(); ++n) {
            const auto &[title, parent] = m_folders.value(at);
            steps.prepend(title);
            at = parent;
        }
        return steps.join(u'/');
    }

private:
    QHash<QString, std::pair<QString, QString>> m_folders;
};

// Fills the entry's own fields from the first field of each type; true when
// the field was used so.
bool fillFrom(Record &r, const QString &type, const QString &value)
{
    QString *target = nullptr;
    if (type == u"username")
        target = &r.userName;
    else if (type == u"password")
        target = &r.password;
    else if (type == u"url")
        target = &r.url;
    else if (type == u"totp")
        target = &r.otp;
    if (!target || !target->isEmpty())
        return false;
    *target = value;
    return true;
}

QString kindOf(const QString &category)
{
    if (category == u"creditcard")
        return QStringLiteral("a credit card");
    return QStringLiteral("an identity");
}

} // namespace

Result<ReadResult> Read(const QJsonObject &root)
{
    ReadResult out;
    out.product = QStringLiteral("Enpass JSON");
    const Folders folders(array(root, "folders"));
    for (const QJsonValue &value : array(root, "items")) {
        const QJsonObject item = value.toObject();
        const QString title = string(item, "title");
        const QString category = string(item, "category");
        if (flag(item, "trashed")) {
            out.leftOut.append({0, LeftOutReasons::Trashed(title)});
            continue;
        }
        if (flag(item, "archived")) {
            out.leftOut.append({0, LeftOutReasons::Archived(title)});
            continue;
        }
        if (category == u"creditcard" || category == u"identity") {
            out.leftOut.append({0, LeftOutReasons::NotKept(title, kindOf(category))});
            continue;
        }
        Record r;
        r.site = title;
        QList<std::pair<QString, QString>> others;
        // Where the first e-mail stands among the others, for a login without a user name.
        qsizetype email = -1;
        for (const QJsonValue &f : array(item, "fields")) {
            const QJsonObject field = f.toObject();
            const QString type = string(field, "type");
            const QString fieldValue = string(field, "value");
            if (flag(field, "deleted") || type == u"section" || fieldValue.isEmpty())
                continue;
            if (fillFrom(r, type, fieldValue))
                continue;
            if (type == u"email" && email < 0)
                email = others.size();
            others.append({string(field, "label"), fieldValue});
        }
        NoteLabels::Notes notes(string(item, "note"));
        if (r.userName.isEmpty() && email >= 0)
            r.userName = others.takeAt(email).second;
        for (const auto &[label, text] : others)
            notes.Append(label, text);
        QStringList groups;
        for (const QJsonValue &uuid : array(item, "folders"))
            groups << folders.Path(uuid.toString());
        groups.removeAll(QString());
        notes.SetGroup(groups.join(QStringLiteral(", ")));
        notes.MoveInto(r);
        for (const QJsonValue &attachment : array(item, "attachments"))
            out.leftOut.append(
                    {0, LeftOutReasons::Attachment(title, string(attachment.toObject(), "name"))});
        out.records.append(std::move(r));
    }
    return out;
}

} // namespace EnpassJson
