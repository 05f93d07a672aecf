#pragma once

#include "Result.h"
#include "crypto/KdfParams.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>

// The three header lines of a sealed store:
//
//   VAULTRINE-SEALED 1
//   argon2id ops=<opslimit> mem=<memlimit in bytes> salt=<32 upper-case hex digits>
//   xchacha20poly1305 nonce=<48 upper-case hex digits>
//
// each ended by CR LF. Those bytes, line ends included, are the cipher's
// associated data, so a changed header fails the tag like a changed body.
struct SealedHeader {
    static constexpr QByteArrayView Magic = "VAULTRINE-SEALED";
    static constexpr int Version = 1;
    static constexpr int NonceBytes = 24;

    KdfParams kdf;
    std::array<unsigned char, NonceBytes> nonce{};

    // The three lines, each followed by CR LF.
    QByteArray Text() const;

    // Parses the three lines (without their line ends). Any line that does not
    // read exactly as above, and limits outside KdfParams' bounds, are refused
    // with a message that names the line.
    static Result<SealedHeader> Parse(QByteArrayView line1, QByteArrayView line2,
                                      QByteArrayView line3);
};
