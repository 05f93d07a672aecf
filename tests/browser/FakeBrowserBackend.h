#pragma once

// The window's side as the protocol sees it: entries, the index and the
// associations file in a folder of its own, and the user's answers given in advance.
#include "browser/BrowserBackend.h"
#include "crypto/PasswordGenerator.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

class FakeBrowserBackend : public BrowserBackend {
public:
    FakeBrowserBackend()
        : m_file(BrowserFile::Load(m_dir.filePath(QStringLiteral("Data.browser"))).value())
    {
    }

    void AddEntry(const QString &site, const QString &user, const QString &password,
                  const QString &url, const QString &otp = {})
    {
        PassItem item;
        item.Site = site;
        item.UserName = user;
        item.PassWord = password;
        item.URL = url;
        item.Otp = otp;
        m_entries.Add(item);
        m_index.Follow(m_entries);
    }

    bool IsUnlocked() const override { return unlocked; }
    const PassCol &Entries() const override { return m_entries; }
    const BrowserEntries &Index() const override { return m_index; }
    BrowserFile *File() override { return &m_file; }

    Answer AskToConnect(QString &name) override
    {
        connectQuestions << name;
        if (!chosenName.isEmpty())
            name = chosenName;
        return connectAnswer;
    }
    Answer AskToFill(const QString &name, const QString &site, const QString &origin) override
    {
        fillQuestions << QStringLiteral("%1|%2|%3").arg(name, site, origin);
        if (fillAnswer == Answer::Forced)
            unlocked = !lockWhenForced;
        return fillAnswer;
    }
    Status SaveLogin(const LoginChange &change, Answer &answer) override
    {
        changes << change;
        answer = saveAnswer;
        if (answer != Answer::Allow)
            return Error{ErrorKind::Failed, saveRefusal};
        if (change.position == 0)
            m_entries.Add(change.entry);
        m_index.Follow(m_entries);
        return {};
    }
    QString GeneratePassword() override { return PasswordGenerator::Generate(); }
    void Lock() override
    {
        ++locks;
        unlocked = false;
    }

    bool unlocked = true;
    Answer connectAnswer = Answer::Allow;
    QString chosenName;
    Answer fillAnswer = Answer::Allow;
    bool lockWhenForced = false;
    Answer saveAnswer = Answer::Allow;
    QString saveRefusal = QStringLiteral("The entry is being edited; save or cancel it first.");

    QStringList connectQuestions;
    QStringList fillQuestions;
    QList<LoginChange> changes;
    int locks = 0;

private:
    QTemporaryDir m_dir;
    PassCol m_entries;
    BrowserEntries m_index;
    BrowserFile m_file;
};
