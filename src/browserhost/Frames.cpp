#include "browserhost/Frames.h"

#include <algorithm>
#include <cstring>

namespace Frames {

QByteArray Encode(QByteArrayView body)
{
    const quint32 length = quint32(body.size());
    QByteArray frame(qsizetype(sizeof length), Qt::Uninitialized);
    std::memcpy(frame.data(), &length, sizeof length);
    frame.append(body);
    return frame;
}

} // namespace Frames

void FrameReader::Append(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    skip();
}

std::optional<FrameReader::Frame> FrameReader::Next()
{
    quint32 length = 0;
    if (m_buffer.size() < qsizetype(sizeof length))
        return std::nullopt;
    std::memcpy(&length, m_buffer.constData(), sizeof length);
    if (length > Frames::MaxLength) {
        m_buffer.remove(0, sizeof length);
        m_skipping = length;
        skip();
        return Frame{true, {}};
    }
    if (m_buffer.size() < qsizetype(sizeof length + length))
        return std::nullopt;
    Frame frame{false, m_buffer.mid(sizeof length, length)};
    m_buffer.remove(0, qsizetype(sizeof length + length));
    return frame;
}

void FrameReader::skip()
{
    const qint64 dropped = std::min<qint64>(m_skipping, m_buffer.size());
    m_buffer.remove(0, dropped);
    m_skipping -= dropped;
}
