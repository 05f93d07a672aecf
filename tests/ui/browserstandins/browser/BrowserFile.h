#pragma once

#include "Result.h"
#include "browser/Origin.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

// Stand-in: a missing file is an empty one; a file that is not a JSON object is damaged.
class BrowserFile {
public:
    static QString PathFor(const QString &dataFile);
    static Result<BrowserFile> Load(const QString &path);
    Status Save() const { return {}; }
    QString DatabaseHash() const { return {}; }
    struct Association { QString name; QByteArray idKey; QDateTime made; };
    const Association *FindAssociation(QStringView) const { return nullptr; }
    QString FreeName(const QString &suggested) const { return suggested; }
    void AddAssociation(Association) {}
    enum class Answer { Unasked, Allowed, Denied };
    Answer AnswerFor(QStringView, QStringView, const Origin &) const { return Answer::Unasked; }
    void Remember(const QString &, const QString &, const Origin &, bool) {}
};
