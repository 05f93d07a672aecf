#pragma once

// Stand-in for the matching part's header, for building the protocol before it lands:
// kept in memory only.
#include "Result.h"
#include "browser/Origin.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class BrowserFile {
public:
    static QString PathFor(const QString &dataFile);
    static Result<BrowserFile> Load(const QString &path);
    Status Save() const;
    QString DatabaseHash() const;
    struct Association {
        QString name;
        QByteArray idKey;
        QDateTime made;
    };
    const Association *FindAssociation(QStringView name) const;
    QString FreeName(const QString &suggested) const;
    void AddAssociation(Association a);
    enum class Answer { Unasked, Allowed, Denied };
    Answer AnswerFor(QStringView association, QStringView site, const Origin &origin) const;
    void Remember(const QString &association, const QString &site, const Origin &origin,
                  bool allowed);

private:
    struct Remembered {
        QString association, site, origin;
        bool allowed = false;
    };
    QByteArray m_identifier;
    QList<Association> m_associations;
    QList<Remembered> m_answers;
};
