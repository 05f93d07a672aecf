#pragma once

#include "entries/PassCol.h"
#include "ui/EntryField.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class PassFilterModel;
class PassListModel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QRect;
class QTreeView;
class QWidget;

// The entry list on the window's left: its rows, the find box that filters
// them, the three sort orders, and the row menu with its keys. It says which
// entry the user chose; what is shown of it is another part's business.
class EntryList : public QObject {
    Q_OBJECT
public:
    // The key of the entry the window shows, if any.
    using ShownKey = std::function<std::optional<QString>()>;

    // The list goes in window, the find box in strip.
    EntryList(QWidget *window, QWidget *strip, ShownKey shownKey);

    // Refills the rows from entries, in their order; the first row is then the current one.
    void Refill(const PassCol &entries);
    // The current row's key; none without a current row.
    std::optional<QString> CurrentKey() const;
    // Makes key's row the current one as viewed; a row the find hides leaves
    // the list without a selected row. Nothing is chosen by it.
    void SelectRow(const QString &key);
    void FocusList();

    // As the row menu opens: its copies for the entry shown, its Lock as the window may lock.
    void EnableRowActions(const PassItem *shown, bool canLock);

    // The find box's clear button shows only once text is typed, and looking
    // up its icon takes longer than the rest of the box: it is added once the
    // window is up.
    void AddFindClearButton();

    void PlaceList(const QRect &where);
    // The find row in the strip, under the list between left and right.
    void PlaceFind(int left, int right);
    // Where Tab stops.
    QWidget *List() const;
    QWidget *FindBox() const;

signals:
    // Show the entry of key, or no entry.
    void chosen(const QString &key);
    void choseNone();
    // A message for the status line.
    void said(const QString &text);
    void rowMenuOpening();
    // The row menu's commands and the list's Delete key.
    void copyRequested(EntryField field);
    void openAddressRequested();
    void copyCodeRequested();
    void lockRequested();
    void deleteRequested();

private:
    void buildFind(QWidget *strip);
    void buildRowMenu(QWidget *window);
    void buildSortOrders();
    void buildKeys(QWidget *window);
    QString keyAt(const QModelIndex &viewIndex) const;
    // Chooses key unless it is shown already.
    void chooseUnlessShown(const QString &key);
    // Sets the current row without choosing it.
    void setCurrentQuietly(const QModelIndex &index);
    void onRowChanged();
    void onFindChanged(const QString &text);
    bool onFindKey(int key);
    void copyFindMatch();
    void openRowMenu(const QPoint &pos);
    void openRowMenuAtCurrentRow();

    ShownKey m_shownKey;
    bool m_refilling = false;
    PassListModel *m_model;
    PassFilterModel *m_view;
    QTreeView *m_list;
    QLabel *m_findLabel = nullptr;
    QLineEdit *m_find = nullptr;
    QMenu *m_rowMenu = nullptr;
    QAction *m_copyPassword = nullptr;
    QAction *m_copyUserName = nullptr;
    QAction *m_copyAddress = nullptr;
    QAction *m_openAddress = nullptr;
    QAction *m_copyCode = nullptr;
    QAction *m_lock = nullptr;
};
