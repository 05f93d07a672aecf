#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The browser's framing, used between browser and host and between host and
// window alike: a 4-byte length in the machine's byte order, then that many
// bytes of UTF-8 JSON.
namespace Frames {

// The longest message either side reads; a longer one is refused on its length.
constexpr quint32 MaxLength = 1024 * 1024;

// body with its length before it.
QByteArray Encode(QByteArrayView body);

} // namespace Frames

// Cuts a byte stream into messages. A length over Frames::MaxLength is
// reported as soon as its four bytes are in; the bytes it announces are then
// passed over as they arrive, never kept, so that the next message is found.
class FrameReader {
public:
    struct Frame {
        bool oversized = false;
        QByteArray body;
    };

    void Append(QByteArrayView bytes);
    // The next whole message, or an oversized length; nothing until more bytes come.
    std::optional<Frame> Next();

private:
    void skip();

    QByteArray m_buffer;
    qint64 m_skipping = 0;
};
