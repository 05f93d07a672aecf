#pragma once

#include "crypto/Totp.h"
#include "entries/PassCol.h"
#include "ui/EntryField.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ClickableLabel;
class ClipboardGuard;
class MaskedLabel;
class NotesBox;
class OtpClock;
class PanelStrip;
class PlatformServices;
class QGroupBox;
class QLabel;
class QPoint;
class QPushButton;
class QToolButton;
class QWidget;
class SharedState;

// The detail panel (Frame1): the fields of the entry shown, with their copy
// buttons, the password's eye, the address that opens on a click, Edit and
// Delete; and below the bottom buttons its strip with the entry's notes and
// current one-time code. It knows which entry it shows; everything it shows
// comes from the collection, never from its captions.
class DetailPanel : public QObject {
    Q_OBJECT
public:
    DetailPanel(QWidget *window, const SharedState &state, PlatformServices &platform,
                ClipboardGuard &clipboard, OtpClock &clock);

    // Shows the entry of key; a key not in the collection changes nothing.
    // While locked the entry is only kept, to be shown at the unlock.
    void Show(const QString &key);
    // Empties the panel: no entry is shown, Edit and Delete are disabled.
    void Clear();
    // The key of the entry shown; none when the panel is empty. An entry's key
    // may be the empty string.
    const std::optional<QString> &ShownKey() const { return m_shownKey; }
    // The entry shown, or null when none is (or it left the collection).
    PassCol::ItemPtr ShownItem() const;

    // Whether Delete can act: the panel is up and shows an entry.
    bool OffersDelete() const;
    void SetVisible(bool visible);

    void Copy(EntryField field);
    void CopyCode();
    // Opens the shown entry's address.
    void OpenAddress();
    // The eye of the shown password; Mask hides the password again.
    void ToggleReveal();
    void Mask();

    // Lock keeps which entry is shown and empties the panel; Unlock shows it
    // again, or returns false when it is gone.
    void Lock();
    bool Unlock();

    // The frame at topLeft, its strip across the window from stripTop.
    void Place(const QPoint &topLeft, int stripTop, int windowWidth);
    // Where Tab stops: Edit and Delete as designed, the buttons added in the
    // frame's margins, the strip's.
    QWidget *EditButton() const;
    QWidget *DeleteButton() const;
    QList<QWidget *> MarginStops() const;
    QList<QWidget *> StripStops() const;

signals:
    void editRequested();
    void deleteRequested();
    // A message for the status line.
    void said(const QString &text);

private:
    void buildFrame(QWidget *window);
    void buildMargins();
    void buildStrip(QWidget *window);
    void showExtras(const PassItem *item);
    void refreshCode();

    const SharedState &m_state;
    PlatformServices &m_platform;
    ClipboardGuard &m_clipboard;
    OtpClock &m_clock;
    std::optional<QString> m_shownKey;
    std::optional<Totp> m_shownTotp;
    bool m_locked = false;
    std::optional<QString> m_lockedKey;

    QGroupBox *m_frame = nullptr;
    QLabel *m_site = nullptr;
    QLabel *m_userName = nullptr;
    MaskedLabel *m_pwd = nullptr;
    ClickableLabel *m_url = nullptr;
    QToolButton *m_showPwd = nullptr;
    QToolButton *m_copyUserName = nullptr;
    QToolButton *m_copyPwd = nullptr;
    QToolButton *m_copyUrl = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    PanelStrip *m_strip = nullptr;
    NotesBox *m_notes = nullptr;
    QLabel *m_otpCode = nullptr;
    QLabel *m_otpLeft = nullptr;
    QToolButton *m_copyOtp = nullptr;
};
