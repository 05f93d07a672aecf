#pragma once

#include "Result.h"
#include "browser/BrowserEntries.h"
#include "browser/BrowserFile.h"
#include "entries/PassCol.h"
#include "entries/PassItem.h"

#include <QString>

// What the browser protocol asks of the window. Calls are synchronous: a
// question runs the window's nested event loop and returns the answer. The
// service handles one request at a time (the server queues the rest).
class BrowserBackend {
public:
    virtual ~BrowserBackend() = default;
    // Forced: the question was closed by the lock or the end; never remembered.
    enum class Answer { Allow, Deny, Forced };
    virtual bool IsUnlocked() const = 0;
    virtual const PassCol &Entries() const = 0;
    // Follows Entries().
    virtual const BrowserEntries &Index() const = 0;
    // Data.browser, read at the first request; nothing when it cannot be read
    // (the window has said why and what to do): the request is then refused.
    virtual BrowserFile *File() = 0;
    // "A browser asks to connect to Vaultrine", a name box holding name; on
    // Allow, name is the chosen one.
    virtual Answer AskToConnect(QString &name) = 0;
    // "Allow NAME to fill SITE on ORIGIN?"
    virtual Answer AskToFill(const QString &name, const QString &site, const QString &origin) = 0;
    // set-login: asks the user, then writes through the window's writer (lock,
    // merge, questions). position 0 adds entry; otherwise changes the entry at
    // position (its user name and password). A refusal (unsaved edit, write
    // failed, user said no) is an error with a message.
    struct LoginChange {
        qsizetype position = 0;
        PassItem entry;
        QString associationName;
        QString origin;
    };
    virtual Status SaveLogin(const LoginChange &change, Answer &answer) = 0;
    virtual QString GeneratePassword() = 0;
    virtual void Lock() = 0;
};
