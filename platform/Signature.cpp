/*
 * Signs files and checks their signatures with libsodium's Ed25519, using a trailer of public key,
 * signature and magic appended to the payload. MappedFile maps the file read-only so both signing
 * and verifying read its bytes in place, and endsWithMagic decides whether a trailer is already
 * there. Each public function initialises libsodium before any other call into it.
 */
#include "platform/Signature.h"

#include "platform/ErrorText.h"
#include "platform/WholeFile.h"

#include <QFile>

#include <sodium.h>

#include <cstring>

#include <stdexcept>

namespace platform {

namespace {

// The magic closes the trailer, so TrailerSize is 32 + 64 + 8 = 104 bytes.
constexpr char Magic[] = {'Q', 'S', 'I', 'G', 'v', '1', '\0', '\0'};
constexpr qint64 MagicSize = sizeof Magic;
constexpr qint64 PublicKeySize = crypto_sign_PUBLICKEYBYTES;
constexpr qint64 SignatureSize = crypto_sign_BYTES;
constexpr qint64 TrailerSize = PublicKeySize + SignatureSize + MagicSize;

void initSodium() {
    // sodium_init returns 1 when it has already run, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

// The file's bytes without copying them; empty for an empty or unreadable file.
class MappedFile {
public:
    explicit MappedFile(const QString& path)
        : m_file(path) {
        if (m_file.open(QIODevice::ReadOnly) && m_file.size() > 0)
            m_data = m_file.map(0, m_file.size());
    }
    const uchar* data() const { return m_data; }
    // Zero when nothing was mapped, so endsWithMagic rejects an empty or unreadable file without
    // reading through a null pointer.
    qint64 size() const { return m_data ? m_file.size() : 0; }

private:
    QFile m_file;
    uchar* m_data = nullptr;
};

bool endsWithMagic(const uchar* data, qint64 size) {
    // The size test comes first, so a file shorter than a trailer is never read out of bounds; a
    // file of exactly 104 bytes has an empty payload.
    return size >= TrailerSize && memcmp(data + size - MagicSize, Magic, MagicSize) == 0;
}

} // namespace

SigningKeyPair generateSigningKeyPair() {
    initSodium();
    SigningKeyPair pair;
    pair.publicKey.resize(PublicKeySize);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<uchar*>(pair.publicKey.data()),
                        reinterpret_cast<uchar*>(pair.secretKey.data()));
    return pair;
}

std::optional<QByteArray> verifiedSigner(const QString& path) {
    initSodium();
    const MappedFile file(path);
    const uchar* data = file.data();
    const qint64 size = file.size();
    if (!endsWithMagic(data, size))
        return std::nullopt;
    // For a 1104-byte file: payload 1000 bytes, key at offset 1000, signature at 1032.
    const qint64 payloadSize = size - TrailerSize;
    const uchar* publicKey = data + payloadSize;
    const uchar* signature = publicKey + PublicKeySize;
    // The signature is checked against the key stored in the file itself, so a match only names
    // the signer and says nothing about whether that key is accepted.
    if (crypto_sign_verify_detached(signature, data, quint64(payloadSize), publicKey) != 0)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(publicKey), PublicKeySize);
}

bool signFile(const QString& path, const QByteArray& secretKey, QString* error) {
    initSodium();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return failed(
            error,
            QStringLiteral("the secret key must be %1 bytes").arg(crypto_sign_SECRETKEYBYTES));
    const auto* secret = reinterpret_cast<const uchar*>(secretKey.constData());

    const MappedFile file(path);
    if (!file.data())
        return failed(error, QStringLiteral("cannot read %1").arg(path));
    // An existing trailer is left out of what is signed and rewritten, so re-signing a 1104-byte
    // signed file signs its 1000 payload bytes and replaces the trailer.
    const qint64 payloadSize =
        endsWithMagic(file.data(), file.size()) ? file.size() - TrailerSize : file.size();
    QByteArray trailer(TrailerSize, '\0');
    auto* publicKey = reinterpret_cast<uchar*>(trailer.data());
    // The public key comes from the secret key, so the stored key always matches the signing key.
    crypto_sign_ed25519_sk_to_pk(publicKey, secret);
    crypto_sign_detached(publicKey + PublicKeySize, nullptr, file.data(), quint64(payloadSize),
                         secret);
    memcpy(trailer.data() + PublicKeySize + SignatureSize, Magic, MagicSize);

    // The signed file replaces the old one whole: a failed write leaves it as it was.
    WholeFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(file.data()), payloadSize) != payloadSize ||
        out.write(trailer) != trailer.size() || !out.commit())
        return failed(error, QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    return true;
}

} // namespace platform
