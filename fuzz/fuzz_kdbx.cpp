// KeePass databases: any bytes are read or refused with a reason, never a
// crash, whatever their header, blocks or compression claim. The header is
// read first; where its key derivation is cheap the whole database is opened
// with the seeds' password. The bytes after the header also go through each
// block reader and the gzip reader directly, since a fuzzer seldom forges an
// HMAC or a hash.
#include "transfer/kdbx/KdbxBlocks.h"
#include "transfer/kdbx/KdbxHeader.h"
#include "transfer/kdbx/KdbxKey.h"
#include "transfer/kdbx/KdbxReader.h"

#include "FuzzInput.h"

namespace {

bool cheap(const Kdbx::KdfParams &kdf)
{
    return kdf.kind == Kdbx::KdfKind::AesKdf ? kdf.rounds <= 10000
                                             : kdf.memory <= (1 << 20) && kdf.iterations <= 4;
}

void refusedWithReason(const Error &error)
{
    if (error.reason.isEmpty())
        __builtin_trap();
}

SecretBytes copied(const QByteArray &bytes)
{
    SecretBytes out;
    out.Append(bytes.constData(), size_t(bytes.size()));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    const auto header = Kdbx::ReadHeader(input.bytes);
    if (!header) {
        refusedWithReason(header.error());
        return 0;
    }
    const QByteArray rest = input.bytes.mid(header.value().bytes.size());
    const auto key = Kdbx::CompositeKey(QStringLiteral("fixture pass"), nullptr);
    if (!key)
        __builtin_trap();
    if (cheap(header.value().kdf)) {
        if (const auto read = Kdbx::Read(input.bytes, header.value(), key.value()); !read)
            refusedWithReason(read.error());
    }
    if (const auto blocks = Kdbx::ReadHmacBlocks(rest, 0, key.value()); !blocks)
        refusedWithReason(blocks.error());
    const SecretBytes content = copied(rest);
    if (const auto blocks = Kdbx::ReadHashedBlocks(content, 0); !blocks)
        refusedWithReason(blocks.error());
    if (const auto inflated = Kdbx::Inflate(content); !inflated)
        refusedWithReason(inflated.error());
    return 0;
}
