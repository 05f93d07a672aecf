#pragma once

#include "Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A byte stream over a file descriptor, as the browser host needs it: its
// standard input and output, and a connection to a local (AF_UNIX) socket.
// A read never waits; a write waits until every byte is written.
class DescriptorStream {
public:
    static DescriptorStream StandardInput();
    static DescriptorStream StandardOutput();
    // A connection to the stream socket at path; the system's reason when refused.
    static Result<DescriptorStream> ConnectLocal(const QString &path);

    DescriptorStream(DescriptorStream &&other) noexcept;
    DescriptorStream &operator=(DescriptorStream &&other) noexcept;
    DescriptorStream(const DescriptorStream &) = delete;
    DescriptorStream &operator=(const DescriptorStream &) = delete;
    ~DescriptorStream();

    int Descriptor() const { return m_fd; }

    enum class ReadOutcome { Data, Nothing, End };
    // Appends what has arrived to into: Nothing when nothing has, End at the
    // end of the stream or on an error.
    ReadOutcome ReadSome(QByteArray &into);
    // False when the other end is gone.
    bool WriteAll(QByteArrayView bytes);

private:
    DescriptorStream(int fd, bool owned, bool socket);
    void close();

    int m_fd = -1;
    bool m_owned = false;
    bool m_socket = false;
};
