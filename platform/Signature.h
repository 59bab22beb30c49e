#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Ed25519 keys as raw bytes.
struct SigningKeyPair {
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes
};

// A fresh random key pair.
SigningKeyPair generateSigningKeyPair();

// The public key of a file signed with our trailer
// [payload][public key 32][signature 64]["QSIGv1\0\0"], when its signature verifies over the
// payload under that key; none for an unsigned, damaged or unreadable file.
std::optional<QByteArray> verifiedSigner(const QString& path);

// Appends the trailer made with `secretKey` to the file, replacing a trailer it already has.
// False, with the reason in `error`, when the key is malformed or the file cannot be rewritten;
// the file then stays as it was.
bool signFile(const QString& path, const QByteArray& secretKey, QString* error = nullptr);

} // namespace platform
