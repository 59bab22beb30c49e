// Release signing: key pairs, the signature trailer and the version note of an executable.
// Secret keys stay with whoever runs this; never commit one.

#include "platform/FileVersion.h"
#include "platform/Signature.h"
#include "platform/WholeFile.h"
#include "tools/sign/VersionNoteWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace {

// Each stream is a function-local static, built on first use and shared by every command that
// writes to it.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// Reached for an unknown command or a wrong argument count; exit code 2 sets usage errors apart
// from failed operations, which return 1 through fail.
int usage() {
    err() << "usage:\n"
             "  quell-sign keygen SECRET-KEY-FILE PUBLIC-KEY-FILE\n"
             "  quell-sign sign SECRET-KEY-FILE EXECUTABLE\n"
             "  quell-sign verify EXECUTABLE [PUBLIC-KEY-FILE]\n"
             "  quell-sign version EXECUTABLE\n"
             "  quell-sign set-version EXECUTABLE MAJOR.MINOR.RELEASE.BUILD\n";
    return 2;
}

int fail(const QString& message) {
    err() << "quell-sign: " << message << Qt::endl;
    return 1;
}

// No value only when the file cannot be opened; an empty file yields an empty key, which callers
// pass on as read.
std::optional<QByteArray> readKeyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Exactly four dot-separated parts, each a valid unsigned 16-bit number: "1.2.3", "1..2.3" and
// "1.2.3.70000" all give no value.
std::optional<platform::FileVersion> parseVersion(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint16 numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toUShort(&ok);
        if (!ok)
            return std::nullopt;
    }
    return platform::FileVersion{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// An existing secret key file is refused so an earlier key is never replaced; the public key path
// gets no such check. The secret key is written first, readable and writable by the owner only. If
// the public key then cannot be written, the secret key file written just before is left in place.
int keygen(const QString& secretPath, const QString& publicPath) {
    if (QFile::exists(secretPath))
        return fail(QStringLiteral("%1 exists; not overwriting a secret key").arg(secretPath));
    const platform::SigningKeyPair pair = platform::generateSigningKeyPair();
    const platform::WholeFileResult secret = platform::writeWholeFile(
        secretPath, pair.secretKey, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!secret.ok)
        return fail(secret.error);
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const platform::WholeFileResult written =
        platform::writeWholeFile(publicPath, pair.publicKey, readable);
    if (!written.ok)
        return fail(written.error);
    // The public key goes to stdout in hex only after both files were written.
    out() << "public key " << pair.publicKey.toHex() << Qt::endl;
    return 0;
}

// The secret key's bytes go to signFile exactly as read from the file.
int sign(const QString& secretPath, const QString& executable) {
    const auto secret = readKeyFile(secretPath);
    if (!secret)
        return fail(QStringLiteral("cannot read %1").arg(secretPath));
    QString error;
    if (!platform::signFile(executable, *secret, &error))
        return fail(error);
    out() << "signed " << executable << Qt::endl;
    return 0;
}

// The signature must first check out on its own, and verifiedSigner yields the signing key. With a
// public key file the signer must also match it; without one, any valid signer is accepted and
// printed.
int verify(const QString& executable, const QString& publicPath) {
    const auto signer = platform::verifiedSigner(executable);
    if (!signer)
        return fail(QStringLiteral("%1 carries no valid signature").arg(executable));
    if (!publicPath.isEmpty()) {
        const auto expected = readKeyFile(publicPath);
        if (!expected)
            return fail(QStringLiteral("cannot read %1").arg(publicPath));
        // The comparison is byte for byte, so the file must hold exactly the raw key as keygen
        // writes it; a trailing newline would make it differ.
        if (*expected != *signer)
            return fail(QStringLiteral("%1 is signed by another key").arg(executable));
    }
    out() << "signed by " << signer->toHex() << Qt::endl;
    return 0;
}

// Prints the four numbers joined by dots, the same form set-version accepts.
int version(const QString& executable) {
    const auto v = platform::readFileVersion(executable);
    if (!v)
        return fail(QStringLiteral("%1 has no version note").arg(executable));
    out() << v->major << '.' << v->minor << '.' << v->release << '.' << v->build << Qt::endl;
    return 0;
}

// The text is parsed before the executable is looked at, so a malformed version fails without
// touching the file.
int setVersion(const QString& executable, const QString& text) {
    const auto v = parseVersion(text);
    if (!v)
        return fail(QStringLiteral("not a four-part version: %1").arg(text));
    // The note is inside the signed bytes: rewriting it would silently void the signature.
    if (platform::verifiedSigner(executable))
        return fail(QStringLiteral("%1 is signed; set the version before signing").arg(executable));
    QString error;
    if (!writeFileVersion(executable, *v, &error))
        return fail(error);
    return 0;
}

} // namespace

// Arguments exclude the program name; value(0) is empty when none was given, which falls through
// to usage. For verify, value(2) is empty when no key file was named, and verify then skips the
// key comparison.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("keygen") && args.size() == 3)
        return keygen(args.at(1), args.at(2));
    if (command == QLatin1String("sign") && args.size() == 3)
        return sign(args.at(1), args.at(2));
    if (command == QLatin1String("verify") && (args.size() == 2 || args.size() == 3))
        return verify(args.at(1), args.value(2));
    if (command == QLatin1String("version") && args.size() == 2)
        return version(args.at(1));
    if (command == QLatin1String("set-version") && args.size() == 3)
        return setVersion(args.at(1), args.at(2));
    return usage();
}
