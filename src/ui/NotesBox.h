#pragma once

#include <QPlainTextEdit>
#include <QString>

// A box for an entry's notes, the one field of several lines. Tab moves the
// focus on rather than typing a tab. Notes() gives back exactly the text that
// SetNotes was given until the user changes it (the box would turn a CR LF
// into one line break and a no-break space into a space); after a change,
// the text as typed, each line break a LF. Read-only, it still selects and
// copies with the usual keys, before the window's shortcuts.
class NotesBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NotesBox(QWidget *parent = nullptr);

    // Leaves no undo step that would bring the earlier text back.
    void SetNotes(const QString &notes);
    QString Notes() const;

protected:
    bool event(QEvent *event) override;

private:
    QString shownText() const;

    QString m_given;
    QString m_givenAsShown;
};
