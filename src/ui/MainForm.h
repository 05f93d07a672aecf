#pragma once

#include <QList>
#include <QObject>

class DetailPanel;
class EditPanel;
class EntryList;
class QPushButton;
class QToolButton;
class QWidget;
class StatusLines;
class SyncCopies;

// The main window's designed form: the bottom buttons, where each part
// stands as the window's size and the notice line change, and the order Tab
// visits the controls in. The designed places hold at the designed size; a
// larger window gives the list the room, while the frames keep their
// distance to the right edge and the buttons and the strips theirs to the
// bottom.
class MainForm : public QObject {
    Q_OBJECT
public:
    struct Parts {
        EntryList &list;
        DetailPanel &detail;
        StatusLines &lines;
        SyncCopies &copies;
    };

    // Builds the bottom buttons, opens the window at its designed size, and
    // follows its size from then on.
    MainForm(QWidget *window, Parts parts);

    // The edit panel, built at its first use, takes its place and its tab stops.
    void AddEditPanel(EditPanel &edit);

    // Create's caption: encrypting the plain file, or changing the master password.
    void ShowEncrypted(bool encrypted);

signals:
    void createClicked();
    void addClicked();
    void closeClicked();

private:
    void layout();
    // The window grows or shrinks by the notice's row; the controls above stay.
    void fitNoticeRow(int change);
    void orderTabStops();
    void ringTabStops(const QList<QToolButton *> &buttons);

    QWidget *m_window;
    Parts m_parts;
    EditPanel *m_edit = nullptr;
    QPushButton *m_create;
    QPushButton *m_add;
    QPushButton *m_close;
};
