#include "transfer/BitwardenJson.h"

#include "transfer/JsonFields.h"
#include "transfer/LeftOutReasons.h"
#include "transfer/NoteLabels.h"

#include <QHash>
#include <QJsonArray>

namespace BitwardenJson {

namespace {

using Transfer::ReadResult;
using Transfer::Record;
using namespace JsonFields;

enum ItemType { Login = 1, SecureNote = 2, Card = 3, Identity = 4, SshKey = 5 };
enum FieldType { Text = 0, Hidden = 1, Boolean = 2, Linked = 3 };

// Folder or collection names by id.
QHash<QString, QString> namesById(const QJsonArray &list)
{
    QHash<QString, QString> names;
    for (const QJsonValue &entry : list)
        names.insert(string(entry.toObject(), "id"), string(entry.toObject(), "name"));
    return names;
}

// A linked field stands for another field of the same login.
QString linkedTo(int linkedId)
{
    switch (linkedId) {
    case 100:
        return QStringLiteral("(linked to the user name)");
    case 101:
        return QStringLiteral("(linked to the password)");
    default:
        return QStringLiteral("(linked to field %1)").arg(linkedId);
    }
}

QString fieldValue(const QJsonObject &field)
{
    if (field.value(QLatin1String("type")).toInt() == Linked)
        return linkedTo(field.value(QLatin1String("linkedId")).toInt());
    const QJsonValue value = field.value(QLatin1String("value"));
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

QString kindOf(int type)
{
    switch (type) {
    case Card:
        return QStringLiteral("a card");
    case Identity:
        return QStringLiteral("an identity");
    case SshKey:
        return QStringLiteral("an SSH key");
    default:
        return QStringLiteral("an item of type %1").arg(type);
    }
}

class Reader {
public:
    explicit Reader(const QJsonObject &root)
        : m_folders(namesById(array(root, "folders"))),
          m_collections(namesById(array(root, "collections")))
    {
    }

    void Item(const QJsonObject &item)
    {
        const QString title = string(item, "name");
        const int type = item.value(QLatin1String("type")).toInt();
        if (!item.value(QLatin1String("deletedDate")).toString().isEmpty()) {
            leftOut(LeftOutReasons::Trashed(title));
            return;
        }
        if (type != Login && type != SecureNote) {
            leftOut(LeftOutReasons::NotKept(title, kindOf(type)));
            return;
        }
        Record r;
        r.site = title;
        NoteLabels::Notes notes(string(item, "notes"));
        if (type == Login)
            readLogin(item.value(QLatin1String("login")).toObject(), title, r, notes);
        for (const QJsonValue &field : array(item, "fields")) {
            const QJsonObject f = field.toObject();
            const QString name = string(f, "name");
            notes.Append(name, fieldValue(f));
        }
        notes.SetGroup(groupOf(item));
        notes.MoveInto(r);
        if (const qsizetype earlier = array(item, "passwordHistory").size())
            leftOut(LeftOutReasons::History(title, earlier));
        for (const QJsonValue &attachment : array(item, "attachments"))
            leftOut(LeftOutReasons::Attachment(title, string(attachment.toObject(), "fileName")));
        m_out.records.append(std::move(r));
    }

    ReadResult Take()
    {
        m_out.product = QStringLiteral("Bitwarden JSON");
        return std::move(m_out);
    }

private:
    void readLogin(const QJsonObject &login, const QString &title, Record &r,
                   NoteLabels::Notes &notes)
    {
        r.userName = string(login, "username");
        r.password = string(login, "password");
        r.otp = string(login, "totp");
        const QJsonArray uris = array(login, "uris");
        for (qsizetype i = 0; i < uris.size(); ++i) {
            const QString uri = string(uris[i].toObject(), "uri");
            if (i == 0)
                r.url = uri;
            else
                notes.Append(QStringLiteral("URL"), uri);
        }
        if (!array(login, "fido2Credentials").isEmpty())
            leftOut(QStringLiteral("the passkey of \"%1\" is not kept; sign in with its "
                                   "password, or make a new passkey.")
                            .arg(title));
    }

    QString groupOf(const QJsonObject &item) const
    {
        QStringList names;
        for (const QJsonValue &id : array(item, "collectionIds"))
            names << m_collections.value(id.toString());
        names.removeAll(QString());
        if (!names.isEmpty())
            return names.join(QStringLiteral(", "));
        return m_folders.value(string(item, "folderId"));
    }

    void leftOut(const QString &reason) { m_out.leftOut.append({0, reason}); }

    QHash<QString, QString> m_folders;
    QHash<QString, QString> m_collections;
    ReadResult m_out;
};

} // namespace

Result<ReadResult> Read(const QJsonObject &root)
{
    if (root.value(QLatin1String("encrypted")).toBool())
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("this is an encrypted Bitwarden export, which only Bitwarden "
                                    "can open. Export again with the file format \".json\" (not "
                                    "\".json (Encrypted)\"): in Bitwarden, Tools > Export vault, "
                                    "or bw export --format json. Import that file, then delete "
                                    "it.")};
    Reader reader(root);
    for (const QJsonValue &item : array(root, "items"))
        reader.Item(item.toObject());
    return reader.Take();
}

} // namespace BitwardenJson
