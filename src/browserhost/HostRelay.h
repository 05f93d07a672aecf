#pragma once

#include "browserhost/Frames.h"
#include "platform/DescriptorStream.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <optional>

// Carries whole messages from the browser (standard input) to the window that
// serves (the local socket) and the window's messages back (standard output).
// It reads no message's content. While no window serves, the browser's
// messages go unanswered and a connection is tried about once a second; a
// window that goes away is followed by the next one that serves. Standard
// input's end ends the application.
class HostRelay : public QObject {
public:
    explicit HostRelay(QString socketPath);

private:
    void readBrowser();
    void readWindow();
    void connectWindow();
    void dropWindow();
    void finish();

    QString m_socketPath;
    DescriptorStream m_browserIn = DescriptorStream::StandardInput();
    DescriptorStream m_browserOut = DescriptorStream::StandardOutput();
    FrameReader m_fromBrowser;
    QSocketNotifier m_browserReady;
    std::optional<DescriptorStream> m_window;
    FrameReader m_fromWindow;
    std::unique_ptr<QSocketNotifier> m_windowReady;
    QTimer m_retry;
};
