#pragma once

#include <QFont>
#include <QString>

// Values from the user or a file are text, never markup: these helpers show
// them exactly, however much they look like markup, and fit them to a label.
namespace PlainText {

// A tooltip that shows text exactly. Qt reads a tooltip as markup whenever it
// looks like markup, so the text is escaped inside markup of our own.
QString Tip(const QString &text);

// True for the characters that end a line: CR, LF, and Unicode's line and
// paragraph separators and next-line character.
bool IsLineBreak(QChar c);
bool HasLineBreak(const QString &text);
// text without the line breaks at its end.
QString WithoutTrailingLineBreaks(const QString &text);

// text fitted to width on one line: ending in "…" when it does not fit.
QString Elided(const QString &text, const QFont &font, int width);
// text broken into lines of at most width (at word boundaries where it can,
// anywhere else), joined by "\n"; when more than maxLines are needed, the
// last line shown ends in "…". The first line may be given less room, for what
// stands at its end.
QString ElidedLines(const QString &text, const QFont &font, int width, int maxLines,
                    int firstLineWidth = -1);

} // namespace PlainText
