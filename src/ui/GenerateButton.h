#pragma once

#include <QToolButton>

class QActionGroup;
class QAction;

// Generate: a click asks for a new random password, of the length and the
// kinds of characters that its menu holds. Alt+Down opens the menu.
class GenerateButton : public QToolButton {
    Q_OBJECT
public:
    explicit GenerateButton(QWidget *parent);

    // A new password as the menu says, and its length.
    QString NewPassword() const;
    int Length() const;

private:
    QActionGroup *m_lengths;
    QAction *m_symbols;
    QAction *m_withoutLookalikes;
};
