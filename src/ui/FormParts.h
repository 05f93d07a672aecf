#pragma once

#include <QRect>
#include <QString>

class QIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// Builders of the window's controls at their designed places.
namespace FormParts {

template <typename W>
W *place(W *widget, const QString &name, const QRect &where)
{
    widget->setObjectName(name);
    widget->setGeometry(where);
    return widget;
}

// A caption wider than its place may use the rest of its frame rather than be clipped.
QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &where);

QPushButton *button(QWidget *parent, const QString &name, const QString &text, const QRect &where);

// The four boxes hold one line each: a line break pasted or set at the end is
// dropped at once; one inside the text is refused at Save. box is made here
// unless a special one is given.
QLineEdit *edit(QWidget *parent, const QString &name, const QString &text, const QRect &where,
                QLineEdit *box = nullptr);

// A small tool button beside a value.
QToolButton *toolButton(QWidget *parent, const QString &name, const QIcon &icon,
                        const QString &tip, const QRect &where);

// Shows value in a one-line label, elided when too long, with the whole value
// as tooltip then.
void showValue(QLabel *label, const QString &value);

} // namespace FormParts
