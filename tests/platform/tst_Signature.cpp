/*
 * Tests file signing. signFile appends a fixed-size trailer, and verifiedSigner returns the public
 * key from that trailer when the signature checks out, otherwise nullopt. Before each test, init
 * writes a fresh 5000-byte unsigned payload and makes a new key pair. Each rejects row is a Damage
 * function that alters a signed file; after it, verifiedSigner must return nullopt.
 */
#include "platform/Signature.h"

#include "tests/support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// From the tests below, the trailer holds a 32-byte public key first, the 64-byte signature next
// and the 8-byte magic "QSIGv1\0\0" last: 104 bytes in all.
constexpr int TrailerSize = 32 + 64 + 8;

// The content is fixed: byte i is i*7 truncated to a char.
QByteArray payload() {
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char(i * 7);
    return bytes;
}

using Damage = std::function<QByteArray(const QByteArray& signedBytes, const QByteArray& otherKey)>;

} // namespace

// This registration lets the std::function serve as a QTest data column.
Q_DECLARE_METATYPE(Damage)

class tst_Signature : public QObject {
    Q_OBJECT
private slots:
    void init();
    void signedFileNamesItsKey();
    void signingAgainReplacesTheTrailer();
    void rejects_data();
    void rejects();
    void malformedKeyIsRefused();

private:
    QTemporaryDir m_dir;
    QString m_file;
    platform::SigningKeyPair m_key;
};

// QtTest calls init before every test function and every data row, so each starts from an unsigned
// file.
void tst_Signature::init() {
    m_file = m_dir.filePath(QStringLiteral("program"));
    writeFile(m_file, payload());
    m_key = platform::generateSigningKeyPair();
}

void tst_Signature::signedFileNamesItsKey() {
    QString error;
    QVERIFY2(platform::signFile(m_file, m_key.secretKey, &error), qPrintable(error));
    const QByteArray bytes = readFile(m_file);
    // The payload stays in front unchanged, with exactly one trailer after it.
    QCOMPARE(bytes.size(), payload().size() + TrailerSize);
    QVERIFY(bytes.startsWith(payload()));
    QVERIFY(bytes.endsWith(QByteArray("QSIGv1\0\0", 8)));
    QCOMPARE(platform::verifiedSigner(m_file), std::optional<QByteArray>(m_key.publicKey));
}

// A second signature replaces the first trailer rather than stacking a second one.
void tst_Signature::signingAgainReplacesTheTrailer() {
    const platform::SigningKeyPair other = platform::generateSigningKeyPair();
    QVERIFY(platform::signFile(m_file, m_key.secretKey));
    QVERIFY(platform::signFile(m_file, other.secretKey));
    QCOMPARE(readFile(m_file).size(), payload().size() + TrailerSize);
    QCOMPARE(platform::verifiedSigner(m_file), std::optional<QByteArray>(other.publicKey));
}

void tst_Signature::rejects_data() {
    QTest::addColumn<Damage>("damage");
    // Flips the lowest bit of the byte `fromEnd` bytes before the end. TrailerSize + 100 lands in
    // the payload, 8 + 10 = 18 lands in the 64-byte signature, and 3 lands in the magic.
    const auto flipAt = [](int fromEnd) {
        return Damage([fromEnd](const QByteArray& bytes, const QByteArray&) -> QByteArray {
            QByteArray damaged = bytes;
            damaged[damaged.size() - fromEnd] = char(damaged.at(damaged.size() - fromEnd) ^ 1);
            return damaged;
        });
    };
    QTest::newRow("unsigned") << Damage(
        [](const QByteArray& bytes, const QByteArray&) -> QByteArray {
            return bytes.left(bytes.size() - TrailerSize);
        });
    QTest::newRow("payload byte changed") << flipAt(TrailerSize + 100);
    QTest::newRow("signature byte changed") << flipAt(8 + 10);
    QTest::newRow("magic changed") << flipAt(3);
    QTest::newRow("another key in the trailer")
        << Damage([](const QByteArray& bytes, const QByteArray& otherKey) -> QByteArray {
               QByteArray damaged = bytes;
               // Swaps in another valid public key, so the signature no longer matches the key it
               // names.
               damaged.replace(bytes.size() - TrailerSize, 32, otherKey);
               return damaged;
           });
    QTest::newRow("payload appended after signing")
        << Damage([](const QByteArray& bytes, const QByteArray&) -> QByteArray {
               // A copy of the trailer appended after the real one leaves a valid-looking trailer
               // at the end over extra bytes.
               return bytes + bytes.right(TrailerSize);
           });
    QTest::newRow("truncated into the payload")
        << Damage([](const QByteArray& bytes, const QByteArray&) -> QByteArray {
               // Keeps the trailer intact but cuts the payload to its first 100 bytes.
               return bytes.left(100) + bytes.right(TrailerSize);
           });
    QTest::newRow("shorter than a trailer")
        << Damage([](const QByteArray& bytes, const QByteArray&) -> QByteArray {
               return bytes.right(TrailerSize - 1);
           });
    QTest::newRow("empty") << Damage(
        [](const QByteArray&, const QByteArray&) -> QByteArray { return QByteArray(); });
}

void tst_Signature::rejects() {
    QFETCH(Damage, damage);
    QVERIFY(platform::signFile(m_file, m_key.secretKey));
    // A fresh key pair provides the foreign public key used by the "another key" row.
    writeFile(m_file, damage(readFile(m_file), platform::generateSigningKeyPair().publicKey));
    QCOMPARE(platform::verifiedSigner(m_file), std::nullopt);
}

void tst_Signature::malformedKeyIsRefused() {
    QString error;
    // A public key is not a valid secret key: signing fails with an error message and leaves the
    // file as it was.
    QVERIFY(!platform::signFile(m_file, m_key.publicKey, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(m_file), payload());
    // A file that does not exist has no signer.
    QCOMPARE(platform::verifiedSigner(m_dir.filePath(QStringLiteral("missing"))), std::nullopt);
}

QTEST_GUILESS_MAIN(tst_Signature)
#include "tst_Signature.moc"
