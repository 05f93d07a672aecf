#pragma once

#include <QString>
#include <QWidget>

class ClickableLabel;
class MaskedLabel;
class PassCol;
class StoreKey;
class PassListModel;
class PlatformServices;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;
class SharedState;

// The main window: the entry list on the left; on the right either the detail
// panel (Frame1) or the edit panel (Frame2). Every command that changes the
// entries writes the encrypted data file before it changes anything in memory.
class Main : public QWidget {
    Q_OBJECT
public:
    Main(SharedState &state, PlatformServices &platform, QWidget *parent = nullptr);

    void UpdatePassList();
    void DisplayItem(const QString &iKey);
    // Shows the list's selected row, its first after a refill, or empties the
    // detail panel when the list is empty.
    void DisplaySelected();
    void SetEncryptFileButton();

    QString EditKey() const { return m_editKey; }

    // Writes entries under key to Data.txt. When another writer changed the
    // file meanwhile, the user chooses: reload it (false is returned, with
    // everything typed kept), replace it keeping its version as a backup, or
    // leave it. A failure is told, with whatRemains. True once written.
    bool WriteEntries(const PassCol &entries, const StoreKey &key, const QString &whatRemains);

signals:
    // The Create button: the master-password dialog opens in encrypt mode.
    void createRequested();
    // A change could not be written for want of a master password.
    void masterPasswordNeeded();

private:
    void buildDetailPanel();
    void buildEditPanel();
    void setTabOrder();
    void showEditPanel();
    void clearDetailPanel();
    void selectRow(const QString &key);
    bool refuseWithoutMasterPassword();
    void tellWriteFailed(const QString &reason, const QString &whatRemains);
    bool replaceChangedFile();
    void reloadChangedFile();

    void onAdd();
    void onEdit();
    void onSave();
    void onCancel();
    void onDelete();
    void onClose();
    void UpdateSaveButton();
    void onUrlClicked();
    void onRowChanged();

    SharedState &m_state;
    PlatformServices &m_platform;
    QString m_editKey;
    bool m_refilling = false;

    PassListModel *m_model = nullptr;
    QTreeView *m_passList = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QGroupBox *m_frame2 = nullptr;
    QLabel *m_site = nullptr;
    QLabel *m_userName = nullptr;
    MaskedLabel *m_pwd = nullptr;
    QToolButton *m_showPwd = nullptr;
    ClickableLabel *m_url = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    QLineEdit *m_eSite = nullptr;
    QLineEdit *m_eUserName = nullptr;
    QLineEdit *m_ePwd = nullptr;
    QLineEdit *m_eURL = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancelSave = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_close = nullptr;
};
