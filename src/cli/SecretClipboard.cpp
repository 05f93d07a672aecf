#include "cli/SecretClipboard.h"

#include <QClipboard>
#include <QEventLoop>
#include <QMimeData>
#include <QTimer>

namespace SecretClipboard {

bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
            || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void Copy(QClipboard &clipboard, const QString &value)
{
    auto *data = new QMimeData;
    data->setText(value);
    data->setData(QString::fromLatin1(HintType), QByteArray(HintValue));
    clipboard.setMimeData(data);
}

void ClearAfter(QClipboard &clipboard, const QString &value, std::chrono::milliseconds wait)
{
    QEventLoop loop;
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    loop.exec();
    if (clipboard.text() == value)
        clipboard.clear();
}

} // namespace SecretClipboard
