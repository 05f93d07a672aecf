#pragma once

#include "crypto/Totp.h"
#include "entries/PassItem.h"
#include "ui/EntryField.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ClipboardGuard;
class GenerateButton;
class NotesBox;
class OtpClock;
class PanelStrip;
class PlatformServices;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPoint;
class QPushButton;
class QToolButton;
class QWidget;
class SecretLineEdit;
class StrengthLabel;

// The edit panel (Frame2), in the detail panel's place while an entry is
// added or edited: the four boxes, the password's eye, copy button, strength
// and generator, Save and Cancel; and below the bottom buttons its strip with
// the boxes for the notes and the one-time password. It holds what is typed
// and knows whether that differs from what it opened with; saving it is the
// window's business.
class EditPanel : public QObject {
    Q_OBJECT
public:
    EditPanel(QWidget *window, PlatformServices &platform, ClipboardGuard &clipboard,
              OtpClock &clock);

    // Empties the boxes for a new entry.
    void StartAdding();
    // Fills the boxes with item's values, to be saved in its place.
    void StartEditing(const PassItem &item);
    // Shows the panel with the site box focused; what the boxes hold now is
    // what a change is measured against.
    void Open();
    void Close();
    bool IsOpen() const;

    // The key of the entry being edited; none while adding. An entry's key
    // may be the empty string.
    const std::optional<QString> &EditKey() const { return m_editKey; }
    // The entry the panel holds, as Save would store it.
    PassItem EditedItem() const;
    // What the panel opened with.
    const PassItem &StartValues() const { return m_start; }
    // Whether the panel is open and holds other values than it opened with.
    bool Changed() const;
    QString Site() const;
    void FocusSite();

    // What Save cannot keep is told, and its box focused; true then.
    bool RefuseLineBreaks();
    bool RefuseInvalidOtp();

    void Generate();
    void Copy(EntryField field);
    void CopyCode();
    void ToggleReveal();
    void Mask();

    // While locked the secrets' boxes hold nothing; what they held waits in
    // memory until Unlock.
    void Lock();
    void Unlock();

    // The frame at topLeft, its strip across the window from stripTop.
    void Place(const QPoint &topLeft, int stripTop, int windowWidth);
    // Where Tab stops: the designed controls, then those added in the frame;
    // the strip's.
    QList<QWidget *> PanelStops() const;
    QList<QWidget *> StripStops() const;

signals:
    void saveRequested();
    void cancelRequested();
    // A message for the status line.
    void said(const QString &text);

private:
    void buildFrame(QWidget *window);
    void buildPasswordTools();
    void buildStrip(QWidget *window);
    void fillExtras(const PassItem *item);
    void showPasswordStrength();
    void onOtpChanged();
    void refreshCode();

    PlatformServices &m_platform;
    ClipboardGuard &m_clipboard;
    OtpClock &m_clock;
    std::optional<QString> m_editKey;
    PassItem m_start;
    std::optional<Totp> m_editTotp;
    bool m_locked = false;
    QString m_lockedPwd;
    QString m_lockedNotes;
    QString m_lockedOtp;

    QGroupBox *m_frame = nullptr;
    QLineEdit *m_eSite = nullptr;
    QLineEdit *m_eUserName = nullptr;
    SecretLineEdit *m_ePwd = nullptr;
    QLineEdit *m_eURL = nullptr;
    QToolButton *m_copyEPwd = nullptr;
    GenerateButton *m_generate = nullptr;
    StrengthLabel *m_strength = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    PanelStrip *m_strip = nullptr;
    NotesBox *m_eNotes = nullptr;
    SecretLineEdit *m_eOtp = nullptr;
    QLabel *m_eOtpCode = nullptr;
};
