#pragma once

#include "Result.h"
#include "crypto/SealedKey.h"
#include "entries/PassCol.h"
#include "store/LoadedStore.h"
#include "store/SealedHeader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>

// The sealed store: the three header lines of SealedHeader, then the entries'
// stored lines, joined by CR LF, enciphered with XChaCha20-Poly1305 under the
// key derived from the master password, in base64 lines of at most 76
// characters. The tag checks the password and every byte of the file that
// matters: header and body alike.
namespace SealedFile {

inline constexpr int LineWidth = 76;

// A sealed store taken apart, before any key is tried.
struct Parsed {
    SealedHeader header;
    // Lines 1 to 3 with the CR LF after each, exactly as in the file but
    // for a byte-order mark.
    QByteArray associatedData;
    // The ciphertext followed by its 16-byte tag.
    QByteArray sealed;
};

// Refuses, with a message naming what is wrong, a file with fewer than four
// lines, a header line that does not parse, limits out of bounds, and a body
// that is not base64 or too short to hold a tag. The body's line ends are
// skipped wherever they fall, so one CR LF after the last line, and other
// line widths, are accepted. A UTF-8 byte-order mark before line 1 is
// dropped; Build never writes one.
Result<Parsed> Parse(QByteArrayView file);

// The whole file for entries under key, with a fresh random nonce. Refuses
// entries whose stored lines are longer than the sealed limit, naming each.
Result<QByteArray> Build(const PassCol &entries, const SealedKey &key);
// The same with a given nonce, for a worked example that a reader can check.
// A nonce must never be used twice with one key, so nothing else calls this.
Result<QByteArray> Build(const PassCol &entries, const SealedKey &key,
                         const std::array<unsigned char, SealedHeader::NonceBytes> &nonce);

// The entries of a parsed file. A tag that does not verify, for a wrong
// password or a changed file, is a WrongPassword error and loads nothing.
Result<LoadedStore> Open(const Parsed &file, const SealedKey &key);

// The entries of a deciphered body: stored lines joined by CR LF, UTF-8. Line
// numbers in the report count the body's lines.
LoadedStore LoadPlaintext(QByteArrayView plaintext);

} // namespace SealedFile
