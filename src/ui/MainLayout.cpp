// Where the controls sit as the window's size and the notice line change, and
// the order Tab visits them in.
#include "ui/Main.h"

#include "ui/EntryList.h"
#include "ui/MainGeometry.h"
#include "ui/NotesBox.h"
#include "ui/SecretLineEdit.h"
#include "ui/StatusLines.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

using namespace MainGeometry;

// The designed order stays step for step; the added controls come after the
// designed ones: the detail panel's after Create (where the hidden edit panel
// begins), the edit panel's after CancelSave, then the strip below the buttons
// (the detail panel's part, the edit panel's part), Find and the notice's
// Merge, before the list.
void Main::setTabOrder()
{
    QList<QWidget *> order = {m_list->List(), m_edit,         m_add,     m_delete,  m_close,
                              m_create,   m_copyUserName, m_copyPwd, m_showPwd, m_copyUrl,
                              m_eSite,    m_eUserName,    m_ePwd,    m_eURL,    m_save,
                              m_cancelSave};
    order << m_copyEPwd;
    if (m_showEPwdButton)
        order << m_showEPwdButton;
    order << m_generate << m_notes << m_copyOtp << m_eNotes << m_eOtp;
    if (m_showEOtpButton)
        order << m_showEOtpButton;
    order << m_list->FindBox() << m_mergeCopies;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Main::SetNotice(const QString &text)
{
    m_lines->SetNotice(text);
}

// The window grows or shrinks by the notice's row; the controls above stay.
void Main::fitNoticeRow(int change)
{
    if (change == 0) {
        layoutForSize();
        return;
    }
    const int minHeight = DesignSize.height() + NotesStripHeight + m_lines->Height();
    if (change < 0)
        setMinimumHeight(minHeight);
    resize(width(), height() + change);
    setMinimumHeight(minHeight);
    layoutForSize();
}

void Main::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutForSize();
}

// The designed places at the designed size; a larger window gives the list
// the room, while the frames keep their distance to the right edge and the
// buttons and the strips theirs to the bottom.
void Main::layoutForSize()
{
    if (!m_lines)
        return;
    const int stripHeight = m_lines->Height();
    const int dx = qMax(0, width() - DesignSize.width());
    const int dy = qMax(0, height() - DesignSize.height() - NotesStripHeight - stripHeight);
    const QRect list = Twips::Rect(120, 120, 1815, 3135).adjusted(0, 0, dx, dy);
    m_list->PlaceList(list);
    m_frame1->move(Twips::Rect(2040, 120, 3495, 3135).topLeft() + QPoint(dx, 0));
    m_frame2->move(m_frame1->pos());
    m_create->move(Twips::Rect(120, 3360, 2415, 375).topLeft() + QPoint(0, dy));
    m_add->move(Twips::Rect(2640, 3360, 1335, 375).topLeft() + QPoint(dx, dy));
    m_close->move(Twips::Rect(4080, 3360, 1335, 375).topLeft() + QPoint(dx, dy));

    const int frameLeft = m_frame1->x();
    layoutNotesStrips(dy);
    m_lines->Place(DesignSize.height() + NotesStripHeight + dy, width(), list.left(), frameLeft);
    m_list->PlaceFind(list.left(), list.right());
}
