#include "platform/QtPlatform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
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

} // namespace

int QtPlatform::Ask(const QString &prompt, int flags, const QString &title)
{
    QMessageBox box(iconFor(flags), title, prompt);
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
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
    }
}

void QtPlatform::OpenAddress(const QUrl &address)
{
    QDesktopServices::openUrl(address);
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
