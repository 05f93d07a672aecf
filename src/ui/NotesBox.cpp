#include "ui/NotesBox.h"

#include <QKeyEvent>
#include <QTextDocument>

NotesBox::NotesBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void NotesBox::SetNotes(const QString &notes)
{
    setPlainText(notes);
    m_given = notes;
    m_givenAsShown = shownText();
}

QString NotesBox::Notes() const
{
    const QString shown = shownText();
    return shown == m_givenAsShown ? m_given : shown;
}

// A box that can be typed in claims these keys itself; a read-only one
// would leave them to the window's shortcuts.
bool NotesBox::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && isReadOnly()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

// The document's own text, which keeps every character as typed; its blocks
// end in a paragraph separator, and Shift+Enter types a line separator.
QString NotesBox::shownText() const
{
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}
