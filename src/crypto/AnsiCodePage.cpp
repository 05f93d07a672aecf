#include "crypto/AnsiCodePage.h"

namespace AnsiCodePage {

namespace {

// Unicode of bytes 0x80 to 0x9F; zero where Windows-1252 leaves a byte unused.
constexpr char16_t HighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

char ToByte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (HighControls[i] != 0 && HighControls[i] == u)
            return char(0x80 + i);
    return '?';
}

QByteArray ToBytes(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (QChar c : text)
        *out++ = ToByte(c);
    return bytes;
}

} // namespace AnsiCodePage
