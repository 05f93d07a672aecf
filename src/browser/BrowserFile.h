#pragma once

#include "Result.h"
#include "browser/Origin.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

// Data.browser: the browsers connected to the store and the answers the user
// gave them, kept beside Data.txt's final target. JSON, mode 0600, written
// atomically. It holds the store's random identifier, the associations (a
// name, the client's public identification key, when made) and the remembered
// answers (association, entry site, origin, allowed or not); never a password.
class BrowserFile {
public:
    // dataFile is the path of Data.txt; the file lives beside its final target.
    static QString PathFor(const QString &dataFile);
    // A missing file gives an empty one with a new random identifier (written at the first
    // Save). A damaged one is an error that names the file and what to do.
    static Result<BrowserFile> Load(const QString &path);
    Status Save() const;
    QString Path() const { return m_path; }
    // Hex SHA-256 of the identifier: get-databasehash's answer; reveals nothing else.
    QString DatabaseHash() const;

    struct Association {
        QString name;
        QByteArray idKey;
        QDateTime made;
    };
    const Association *FindAssociation(QStringView name) const;
    // A new name for suggested when it is taken ("NAME 2", ...).
    QString FreeName(const QString &suggested) const;
    // Replaces an association of the same name.
    void AddAssociation(Association a);

    enum class Answer { Unasked, Allowed, Denied };
    // The site is compared as entries' keys are, letter case ignored.
    Answer AnswerFor(QStringView association, QStringView site, const Origin &origin) const;
    void Remember(const QString &association, const QString &site, const Origin &origin,
                  bool allowed);

private:
    BrowserFile() = default;

    struct Remembered {
        QString association;
        QString site;
        QString origin;
        bool allowed = false;
    };
    static QString answerKey(QStringView association, QStringView site, const QString &origin);
    Status read(const QByteArray &bytes);
    QByteArray json() const;

    QString m_path;
    QByteArray m_identifier;
    std::vector<Association> m_associations;
    std::vector<Remembered> m_answers;
    QHash<QString, size_t> m_answerIndex;  // by answerKey
};
