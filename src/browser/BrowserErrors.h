#pragma once

#include <QString>

// The error codes of the browser extension's protocol, and the text sent with
// each. The numbers are the extension's; the texts are those the extension
// shows when a reply carries one.
namespace BrowserErrors {

enum Code {
    UnknownError = 0,
    DatabaseNotOpened = 1,
    DatabaseHashNotReceived = 2,
    ClientPublicKeyNotReceived = 3,
    CannotDecryptMessage = 4,
    ActionCancelledOrDenied = 6,
    MessageEncryptionFailed = 7,
    AssociationFailed = 8,
    EncryptionKeyUnrecognized = 10,
    IncorrectAction = 12,
    EmptyMessageReceived = 13,
    NoUrlProvided = 14,
    NoLoginsFound = 15,
    NoGroupsFound = 16,
    CannotCreateNewGroup = 17,
    NoValidUuidProvided = 18,
};

QString Text(Code code);

} // namespace BrowserErrors
