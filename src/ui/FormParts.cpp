#include "ui/FormParts.h"

#include "ui/PlainText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace FormParts {

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &where)
{
    QLabel *l = place(new QLabel(parent), name, where);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    const int room = parent->width() - where.left() - 4;
    if (l->sizeHint().width() > where.width())
        l->resize(qMin(l->sizeHint().width(), qMax(room, where.width())), where.height());
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, const QRect &where)
{
    auto *b = place(new QPushButton(text, parent), name, where);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit *edit(QWidget *parent, const QString &name, const QString &text, const QRect &where,
                QLineEdit *box)
{
    auto *e = place(box ? box : new QLineEdit(parent), name, where);
    e->setText(text);
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString &now) {
        const QString kept = PlainText::WithoutTrailingLineBreaks(now);
        if (kept.size() == now.size())
            return;
        const int cursor = e->cursorPosition();
        e->setText(kept);
        e->setCursorPosition(qMin<int>(cursor, int(kept.size())));
    });
    return e;
}

QToolButton *toolButton(QWidget *parent, const QString &name, const QIcon &icon,
                        const QString &tip, const QRect &where)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setGeometry(where);
    b->setIcon(icon);
    b->setIconSize(QSize(12, 12));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    b->setToolTip(tip);
    return b;
}

void showValue(QLabel *label, const QString &value)
{
    const QString shown = PlainText::Elided(value, label->font(), label->contentsRect().width());
    label->setText(shown);
    label->setToolTip(shown == value ? QString() : PlainText::Tip(value));
}

} // namespace FormParts
