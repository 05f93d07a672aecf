#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class SecretLineEdit;
class StrengthLabel;

// The master-password dialog. Enter-password mode (StartMode 0) unlocks the
// store; encrypt mode (StartMode 1) writes it under a new master password. A
// new master password is typed twice, and beside it the user chooses the
// format: "Strong encryption" is the sealed store. The dialog is modeless and
// only reports what was asked for; the caller runs the action.
class Login : public QWidget {
    Q_OBJECT
public:
    explicit Login(QWidget *parent = nullptr);

    int StartMode() const { return m_startMode; }
    bool AsksNewPassword() const { return m_newPassword; }
    // Whether a new master password is to be written in the sealed format.
    bool StrongEncryption() const;

    // What the encrypted data file holds when the dialog opens.
    enum class Store { Holds, Missing, Empty };
    // Opens in enter-password mode. A missing or empty store asks for a new
    // master password, twice, since there is nothing to check one against. A
    // store that is missing altogether is new: strong encryption comes checked.
    void EnterPassword(Store store = Store::Holds);
    // Opens in encrypt mode, or brings the open dialog forward in that mode.
    // strong is the format in use, so that changing only the password keeps it.
    void CreateEncryptedFile(bool strong = false);

    // While the key is derived: busy cursor, nothing to press or type, and the
    // window stays until the work is done.
    void SetBusy(bool busy);
    bool IsBusy() const { return m_busy; }

    // Asked before the close box ends the program (enter-password mode);
    // false keeps the dialog open.
    void SetEndCheck(std::function<bool()> mayEnd) { m_mayEnd = std::move(mayEnd); }

    // A message shown inside the dialog, below the button.
    void ShowMessage(const QString &message);
    // Closes the dialog after its action ran; the next opening starts empty.
    void Unload();

signals:
    void started(int startMode, const QString &password);
    // The user closed the window without pressing Start.
    void dismissed(int startMode);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void setFixedWidthBoxes();
    void nameControls();
    void open(int startMode, bool newPassword, bool strong);
    void layoutForMode();
    void updateStart();
    // The notice for a new compatible master password, or the differing
    // repeat; empty when there is nothing to say.
    QString typingMessage() const;
    void onStart();

    int m_startMode = 0;
    bool m_newPassword = false;
    Store m_store = Store::Holds;
    bool m_unloading = false;
    bool m_busy = false;
    std::function<bool()> m_mayEnd;

    QLabel *m_notice = nullptr;
    QLabel *m_label1 = nullptr;
    SecretLineEdit *m_mPwd = nullptr;
    StrengthLabel *m_strength = nullptr;
    QLabel *m_label2 = nullptr;
    SecretLineEdit *m_repeat = nullptr;
    QCheckBox *m_strong = nullptr;
    QPushButton *m_start = nullptr;
    QLabel *m_message = nullptr;
};
