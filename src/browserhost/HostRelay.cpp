#include "browserhost/HostRelay.h"

#include <QCoreApplication>

namespace {

constexpr int RetryMs = 1000;

// The protocol's error reply for a message too long to read: its action is
// unknown, since its body is never read.
QByteArray oversizedReply()
{
    return QByteArrayLiteral(R"({"error":"The message is longer than 1 MiB, the most Vaultrine reads.","errorCode":"0"})");
}

} // namespace

HostRelay::HostRelay(QString socketPath)
    : m_socketPath(std::move(socketPath)),
      m_browserReady(m_browserIn.Descriptor(), QSocketNotifier::Read)
{
    connect(&m_browserReady, &QSocketNotifier::activated, this, &HostRelay::readBrowser);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &HostRelay::connectWindow);
    connectWindow();
}

void HostRelay::readBrowser()
{
    QByteArray bytes;
    if (m_browserIn.ReadSome(bytes) == DescriptorStream::ReadOutcome::End) {
        finish();
        return;
    }
    m_fromBrowser.Append(bytes);
    while (const auto frame = m_fromBrowser.Next()) {
        if (frame->oversized) {
            if (!m_browserOut.WriteAll(Frames::Encode(oversizedReply())))
                finish();
        } else if (m_window && !m_window->WriteAll(Frames::Encode(frame->body))) {
            dropWindow();
        }
    }
}

void HostRelay::readWindow()
{
    QByteArray bytes;
    const auto outcome = m_window->ReadSome(bytes);
    if (outcome == DescriptorStream::ReadOutcome::End) {
        dropWindow();
        return;
    }
    m_fromWindow.Append(bytes);
    while (const auto frame = m_fromWindow.Next()) {
        if (!frame->oversized && !m_browserOut.WriteAll(Frames::Encode(frame->body))) {
            finish();
            return;
        }
    }
}

void HostRelay::connectWindow()
{
    if (m_socketPath.isEmpty())
        return;
    auto connected = DescriptorStream::ConnectLocal(m_socketPath);
    if (!connected) {
        m_retry.start();
        return;
    }
    m_retry.stop();
    m_window.emplace(std::move(connected).value());
    m_fromWindow = FrameReader();
    m_windowReady = std::make_unique<QSocketNotifier>(m_window->Descriptor(), QSocketNotifier::Read);
    connect(m_windowReady.get(), &QSocketNotifier::activated, this, &HostRelay::readWindow);
}

void HostRelay::dropWindow()
{
    m_windowReady.reset();
    m_window.reset();
    m_retry.start();
}

void HostRelay::finish()
{
    m_browserReady.setEnabled(false);
    QCoreApplication::exit(0);
}
