#include "ui/RevealToggle.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace RevealToggle {

QIcon EyeIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2.5));
    QPainterPath lid;
    lid.moveTo(3, 16);
    lid.quadTo(16, 3, 29, 16);
    lid.quadTo(16, 29, 3, 16);
    p.drawPath(lid);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    return QIcon(pixmap);
}

QAction *AddTo(QLineEdit *edit, const QString &objectName)
{
    edit->setEchoMode(QLineEdit::Password);
    QAction *toggle = edit->addAction(EyeIcon(), QLineEdit::TrailingPosition);
    toggle->setObjectName(objectName);
    toggle->setCheckable(true);
    toggle->setToolTip(QStringLiteral("Show the password"));
    // The button the box makes for it: named for screen readers, which would
    // otherwise call it by the box's frame.
    for (QObject *shown : toggle->associatedObjects())
        if (auto *button = qobject_cast<QToolButton *>(shown))
            button->setAccessibleName(QStringLiteral("Show the password"));
    QObject::connect(toggle, &QAction::toggled, edit, [edit, toggle](bool shown) {
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        toggle->setToolTip(shown ? QStringLiteral("Hide the password")
                                 : QStringLiteral("Show the password"));
    });
    return toggle;
}

} // namespace RevealToggle
