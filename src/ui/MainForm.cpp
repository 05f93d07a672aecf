#include "ui/MainForm.h"

#include "ui/DetailPanel.h"
#include "ui/EditPanel.h"
#include "ui/EntryList.h"
#include "ui/EventHook.h"
#include "ui/FocusRing.h"
#include "ui/FormParts.h"
#include "ui/MainGeometry.h"
#include "ui/StatusLines.h"
#include "ui/SyncCopies.h"
#include "ui/Twips.h"

#include <QPushButton>
#include <QToolButton>
#include <QWidget>

using namespace MainGeometry;

namespace {

constexpr QRect ListPlace = Twips::Rect(120, 120, 1815, 3135);
constexpr QRect FramePlace = Twips::Rect(2040, 120, 3495, 3135);
constexpr QRect CreatePlace = Twips::Rect(120, 3360, 2415, 375);
constexpr QRect AddPlace = Twips::Rect(2640, 3360, 1335, 375);
constexpr QRect ClosePlace = Twips::Rect(4080, 3360, 1335, 375);

} // namespace

MainForm::MainForm(QWidget *window, Parts parts) : QObject(window), m_window(window), m_parts(parts)
{
    m_create = FormParts::button(window, QStringLiteral("Create"),
                                 QStringLiteral("&Create Encrypted File"), CreatePlace);
    m_add = FormParts::button(window, QStringLiteral("Add"), QStringLiteral("&Add"), AddPlace);
    m_close = FormParts::button(window, QStringLiteral("Close"), QStringLiteral("Clo&se"),
                                ClosePlace);
    connect(m_create, &QPushButton::clicked, this, &MainForm::createClicked);
    connect(m_add, &QPushButton::clicked, this, &MainForm::addClicked);
    connect(m_close, &QPushButton::clicked, this, &MainForm::closeClicked);

    // The window opens at the designed client area plus the strips below,
    // and never gets smaller.
    const QSize opening(DesignSize.width(), DesignSize.height() + NotesStripHeight + StripRowHeight);
    window->setMinimumSize(opening);
    window->resize(opening);
    layout();
    EventHook::On(window, QEvent::Resize, [this](QEvent *) {
        layout();
        return false;
    });
    connect(&m_parts.lines, &StatusLines::noticeRowChanged, this, &MainForm::fitNoticeRow);
    orderTabStops();
    ringTabStops(window->findChildren<QToolButton *>());
}

void MainForm::AddEditPanel(EditPanel &edit)
{
    m_edit = &edit;
    layout();
    orderTabStops();
    QList<QToolButton *> buttons;
    for (QWidget *stop : edit.PanelStops() + edit.StripStops())
        if (auto *button = qobject_cast<QToolButton *>(stop))
            buttons << button;
    ringTabStops(buttons);
}

// A focus ring on every small button that Tab reaches.
void MainForm::ringTabStops(const QList<QToolButton *> &buttons)
{
    for (QToolButton *button : buttons)
        if (button->focusPolicy() != Qt::NoFocus)
            FocusRing::Add(button);
}

void MainForm::ShowEncrypted(bool encrypted)
{
    m_create->setText(encrypted ? QStringLiteral("&Change Encryption Password")
                                : QStringLiteral("&Create Encrypted File"));
}

void MainForm::layout()
{
    const int width = m_window->width();
    const int dx = qMax(0, width - DesignSize.width());
    const int dy = qMax(0, m_window->height() - DesignSize.height() - NotesStripHeight
                                   - m_parts.lines.Height());
    const QRect list = ListPlace.adjusted(0, 0, dx, dy);
    const QPoint frame = FramePlace.topLeft() + QPoint(dx, 0);
    m_parts.list.PlaceList(list);
    m_parts.detail.Place(frame, DesignSize.height() + dy, width);
    if (m_edit)
        m_edit->Place(frame, DesignSize.height() + dy, width);
    m_create->move(CreatePlace.topLeft() + QPoint(0, dy));
    m_add->move(AddPlace.topLeft() + QPoint(dx, dy));
    m_close->move(ClosePlace.topLeft() + QPoint(dx, dy));
    m_parts.lines.Place(DesignSize.height() + NotesStripHeight + dy, width, list.left(), frame.x());
    m_parts.list.PlaceFind(list.left(), list.right());
}

void MainForm::fitNoticeRow(int change)
{
    if (change == 0) {
        layout();
        return;
    }
    const int minHeight = DesignSize.height() + NotesStripHeight + m_parts.lines.Height();
    if (change < 0)
        m_window->setMinimumHeight(minHeight);
    m_window->resize(m_window->width(), m_window->height() + change);
    m_window->setMinimumHeight(minHeight);
    layout();
}

// The designed order stays step for step; the added controls come after the
// designed ones: the detail panel's after Create (where the hidden edit panel
// begins), the edit panel's after CancelSave, then the strip below the buttons
// (the detail panel's part, the edit panel's part), Find and the notice's
// Merge, before the list.
void MainForm::orderTabStops()
{
    QList<QWidget *> order = {m_parts.list.List(), m_parts.detail.EditButton(), m_add,
                              m_parts.detail.DeleteButton(), m_close, m_create};
    order << m_parts.detail.MarginStops();
    if (m_edit)
        order << m_edit->PanelStops();
    order << m_parts.detail.StripStops();
    if (m_edit)
        order << m_edit->StripStops();
    order << m_parts.list.FindBox() << m_parts.copies.MergeButton();
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
