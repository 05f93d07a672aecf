#pragma once

#include <QLineEdit>

class QAction;
class QToolButton;

// A text box for a password: masked, with the eye that shows it, and never
// offered to the X11 PRIMARY selection, shown or masked. A text box offers its
// selection to PRIMARY after a mouse release or a handled key, but only while
// its text is shown; so those events are handled with the text masked for
// their duration, and the keys whose meaning differs while shown (copy, cut,
// undo, redo) are handled here, without touching PRIMARY. Shown, its tooltip
// holds the text whole in a fixed-width font; masked, it has none.
class SecretLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // eyeName is the object name of the eye's action; its button is named
    // eyeName + "Button".
    SecretLineEdit(const QString &eyeName, QWidget *parent = nullptr);

    QAction *Eye() const { return m_eye; }
    // The button the box shows the eye on: Tab reaches it, and Space toggles it.
    QToolButton *EyeButton() const { return m_eyeButton; }
    bool IsShown() const;

    // Empties the box so that no undo step can bring the text back, and masks it.
    void Forget();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refreshTip();
    template <typename Handle>
    void masked(Handle handle);

    QAction *m_eye = nullptr;
    QToolButton *m_eyeButton = nullptr;
};
