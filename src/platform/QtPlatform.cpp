#include "platform/QtPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {

QMessageBox::Icon iconFor(int flags)
{
    switch (flags & 0xF0) {
    case PlatformServices::MB_ICONERROR: return QMessageBox::Critical;
    case PlatformServices::MB_ICONQUESTION: return QMessageBox::Question;
    case PlatformServices::MB_ICONWARNING: return QMessageBox::Warning;
    case PlatformServices::MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The title and prompt of a box that asks for a line of text. The prompt names
// files or quotes what a program sent: text to show, never markup.
void label(QInputDialog &box, const QString &title, const QString &prompt)
{
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    for (QLabel *text : box.findChildren<QLabel *>())
        text->setTextFormat(Qt::PlainText);
}

} // namespace

int QtPlatform::Ask(const QString &prompt, int flags, const QString &title)
{
    QMessageBox box(iconFor(flags), title, prompt);
    // Prompts quote sites and file contents; a "<b>" there is text to show.
    box.setTextFormat(Qt::PlainText);
    switch (flags & 0x0F) {
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    }
    // The Windows order of the buttons: Yes, No, OK, Cancel as present.
    QList<QPushButton *> shown;
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok,
                                          QMessageBox::Cancel})
        if (auto *button = qobject_cast<QPushButton *>(box.button(b)))
            shown.append(button);
    const int defaultIndex = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    if (defaultIndex < shown.size())
        box.setDefaultButton(shown[defaultIndex]);
    const std::optional<int> pressed = run(box);
    if (!pressed)
        return SafeAnswer(flags);
    switch (*pressed) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
    }
}

int QtPlatform::Choose(const QString &prompt, const QStringList &buttons, int defaultIndex,
                       int escapeIndex, const QString &title)
{
    QMessageBox box(QMessageBox::Question, title, prompt);
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton *> added;
    for (const QString &caption : buttons)
        added.append(box.addButton(caption, QMessageBox::ActionRole));
    if (defaultIndex >= 0 && defaultIndex < added.size())
        box.setDefaultButton(added[defaultIndex]);
    if (escapeIndex >= 0 && escapeIndex < added.size())
        box.setEscapeButton(added[escapeIndex]);
    if (!run(box))
        return escapeIndex;
    const int pressed = int(added.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
    return pressed < 0 ? escapeIndex : pressed;
}

std::optional<QString> QtPlatform::AskPassword(const QString &prompt, const QString &title)
{
    QInputDialog box;
    label(box, title, prompt);
    box.setTextEchoMode(QLineEdit::Password);
    if (run(box) != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

std::optional<QString> QtPlatform::AskText(const TextQuestion &question)
{
    QInputDialog box;
    label(box, question.title, question.prompt);
    box.setTextValue(question.suggested);
    box.setOkButtonText(question.accept);
    box.setCancelButtonText(question.reject);
    if (auto *line = box.findChild<QLineEdit *>()) {
        line->setObjectName(QStringLiteral("TextAnswer"));
        line->setAccessibleName(question.field);
    }
    // Named as they read, without the mnemonic's ampersand.
    for (QPushButton *button : box.findChildren<QPushButton *>())
        button->setAccessibleName(QString(button->text()).remove(u'&'));
    if (run(box) != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

std::optional<int> QtPlatform::run(QDialog &box)
{
    m_open.append(&box);
    const int result = box.exec();
    m_open.removeOne(&box);
    if (m_closed.removeOne(&box))
        return std::nullopt;
    return result;
}

void QtPlatform::CloseQuestions()
{
    // Each box's own loop ends once control is back in it, innermost first;
    // the answer its caller gets is then the one that changes nothing.
    for (const QPointer<QDialog> &box : std::as_const(m_open)) {
        if (!box || m_closed.contains(box.data()))
            continue;
        m_closed.append(box.data());
        box->reject();
    }
}

bool QtPlatform::OpenAddress(const QUrl &address)
{
    return QDesktopServices::openUrl(address);
}

void QtPlatform::EndProgram(int exitCode)
{
    m_ended = true;
    m_exitCode = exitCode;
    for (QWidget *window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(exitCode);
}

QString QtPlatform::ProgramDirectory() const
{
    return QCoreApplication::applicationDirPath();
}
