#pragma once

#include <QString>

#include <chrono>

class QClipboard;

// The clipboard for secrets: the value is marked so that clipboard managers
// leave it out of their history, and taken away again after a while.
namespace SecretClipboard {

// The MIME type and value that ask clipboard managers to skip an entry.
inline constexpr char HintType[] = "x-kde-passwordManagerHint";
inline constexpr char HintValue[] = "secret";

// Whether a window system may be reachable: DISPLAY or WAYLAND_DISPLAY is set,
// or QT_QPA_PLATFORM names a platform. Asked before a QGuiApplication exists.
bool DisplayAvailable();

// Puts value on the clipboard, marked as a secret. Needs a QGuiApplication.
void Copy(QClipboard &clipboard, const QString &value);

// Runs the event loop for wait (so the value can be pasted), then clears the
// clipboard if it still holds value; someone else's later copy stays.
void ClearAfter(QClipboard &clipboard, const QString &value, std::chrono::milliseconds wait);

} // namespace SecretClipboard
