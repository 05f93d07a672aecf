#include "transfer/kdbx/VariantDictionary.h"

#include <QtEndian>

namespace {

constexpr uint8_t UInt32 = 0x04;
constexpr uint8_t UInt64 = 0x05;
constexpr uint8_t ByteArray = 0x42;

Error damagedParameters(const QString &what)
{
    return Error{ErrorKind::NotADataFile,
                 QStringLiteral("its key-derivation parameters are damaged: %1.").arg(what)};
}

} // namespace

Result<VariantDictionary> VariantDictionary::Read(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 2)
        return damagedParameters(QStringLiteral("they end before their version"));
    // The high byte is the major version; a newer minor one still reads.
    if (p[1] != 1)
        return damagedParameters(QStringLiteral("their version %1.%2 is not one Vaultrine reads")
                               .arg(p[1])
                               .arg(p[0]));
    VariantDictionary out;
    qsizetype at = 2;
    while (true) {
        if (at >= size)
            return damagedParameters(QStringLiteral("they end at byte %1 without an end mark").arg(at));
        const uint8_t type = p[at++];
        if (type == 0)
            return out;
        if (size - at < 4)
            return damagedParameters(QStringLiteral("a name's length is cut short at byte %1").arg(at));
        const int32_t nameLength = qFromLittleEndian<int32_t>(p + at);
        at += 4;
        if (nameLength < 0 || size - at < nameLength)
            return damagedParameters(QStringLiteral("a name at byte %1 runs past their end").arg(at));
        const QString name = QString::fromUtf8(bytes.constData() + at, nameLength);
        at += nameLength;
        if (size - at < 4)
            return damagedParameters(QStringLiteral("the length of %1 is cut short").arg(name));
        const int32_t valueLength = qFromLittleEndian<int32_t>(p + at);
        at += 4;
        if (valueLength < 0 || size - at < valueLength)
            return damagedParameters(QStringLiteral("the value of %1 runs past their end").arg(name));
        if ((type == UInt32 && valueLength != 4) || (type == UInt64 && valueLength != 8))
            return damagedParameters(
                QStringLiteral("the number %1 has %2 bytes").arg(name).arg(valueLength));
        out.m_values.insert(name, Value{type, bytes.mid(at, valueLength)});
        at += valueLength;
    }
}

std::optional<uint64_t> VariantDictionary::Unsigned(const QString &key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    const auto *p = reinterpret_cast<const uchar *>(found->data.constData());
    if (found->type == UInt32)
        return qFromLittleEndian<uint32_t>(p);
    if (found->type == UInt64)
        return qFromLittleEndian<uint64_t>(p);
    return std::nullopt;
}

std::optional<QByteArray> VariantDictionary::Bytes(const QString &key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd() || found->type != ByteArray)
        return std::nullopt;
    return found->data;
}
