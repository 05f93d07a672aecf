#include "browser/BrowserErrors.h"

namespace BrowserErrors {

QString Text(Code code)
{
    switch (code) {
    case DatabaseNotOpened:
        return QStringLiteral("Database not opened");
    case DatabaseHashNotReceived:
        return QStringLiteral("Database hash not available");
    case ClientPublicKeyNotReceived:
        return QStringLiteral("Client public key not received");
    case CannotDecryptMessage:
        return QStringLiteral("Cannot decrypt message");
    case ActionCancelledOrDenied:
        return QStringLiteral("Action cancelled or denied");
    case MessageEncryptionFailed:
        return QStringLiteral("Message encryption failed.");
    case AssociationFailed:
        return QStringLiteral("Vaultrine association failed, try again");
    case EncryptionKeyUnrecognized:
        return QStringLiteral("Encryption key is not recognized");
    case IncorrectAction:
        return QStringLiteral("Incorrect action");
    case EmptyMessageReceived:
        return QStringLiteral("Empty message received");
    case NoUrlProvided:
        return QStringLiteral("No URL provided");
    case NoLoginsFound:
        return QStringLiteral("No logins found");
    case NoGroupsFound:
        return QStringLiteral("No groups found");
    case CannotCreateNewGroup:
        return QStringLiteral("Cannot create new group");
    case NoValidUuidProvided:
        return QStringLiteral("No valid UUID provided");
    case UnknownError:
        break;
    }
    return QStringLiteral("Unknown error");
}

} // namespace BrowserErrors
