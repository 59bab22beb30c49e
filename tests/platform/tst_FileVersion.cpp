#include "platform/FileVersion.h"

#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <optional>

// Lets a QTest column hold an optional version; empty means no version is expected.
Q_DECLARE_METATYPE(std::optional<platform::FileVersion>)

namespace {

using platform::FileVersion;

// Returns the written path and aborts the run when the write fails or comes up short.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The note as the build lays it out: name size 6, descriptor size 8, type 1, "Quell" padded.
QByteArray noteHeader() {
    QByteArray header(20, '\0');
    qToLittleEndian<quint32>(6, header.data());
    qToLittleEndian<quint32>(8, header.data() + 4);
    qToLittleEndian<quint32>(1, header.data() + 8);
    // Only the five letters are written; the NUL and padding bytes stay zero from the constructor.
    header.replace(12, 5, "Quell");
    return header;
}

// A copy of `image` whose note carries `version` instead.
QByteArray withVersion(QByteArray image, const FileVersion& version) {
    // The note is found by its 20-byte header; a second match would leave the patch ambiguous, so
    // the run aborts.
    const int at = image.indexOf(noteHeader());
    if (at < 0 || image.indexOf(noteHeader(), at + 1) >= 0)
        qFatal("the test binary must carry exactly one version note");
    // The descriptor follows the 20-byte header, holding major, minor, release and build in that
    // order.
    char* desc = image.data() + at + 20;
    qToLittleEndian<quint16>(version.major, desc);
    qToLittleEndian<quint16>(version.minor, desc + 2);
    qToLittleEndian<quint16>(version.release, desc + 4);
    qToLittleEndian<quint16>(version.build, desc + 6);
    return image;
}

bool sameVersion(const std::optional<FileVersion>& a, const std::optional<FileVersion>& b) {
    // Two empty values count as equal, and one empty value never equals a present one.
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->major == b->major && a->minor == b->minor && a->release == b->release &&
           a->build == b->build;
}

} // namespace

class tst_FileVersion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsNote_data();
    void readsNote();

private:
    QTemporaryDir m_dir;
    QByteArray m_self;
};

void tst_FileVersion::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The binary's own bytes, the base for patched and truncated copies.
    m_self = readFile(QCoreApplication::applicationFilePath());
}

void tst_FileVersion::readsNote_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<FileVersion>>("expected");

    const std::optional<FileVersion> none;
    QTest::newRow("the build's own version")
        << QCoreApplication::applicationFilePath() << std::optional(FileVersion{1, 4, 0, 0});
    // 65535 fills both bytes of a field and 300 needs both bytes, so a byte-order or width slip
    // would show.
    const FileVersion other{2, 65535, 7, 300};
    QTest::newRow("another version")
        << writeFile(m_dir, QStringLiteral("other"), withVersion(m_self, other))
        << std::optional(other);
    // An ELF executable that carries no such note.
    QTest::newRow("executable without the note") << QStringLiteral("/bin/true") << none;
    QTest::newRow("truncated inside the headers")
        << writeFile(m_dir, QStringLiteral("head"), m_self.left(100)) << none;
    // The section headers sit at the end of the file: losing the tail loses the note's index.
    QTest::newRow("truncated tail")
        << writeFile(m_dir, QStringLiteral("tail"), m_self.left(m_self.size() - 64)) << none;
    QTest::newRow("ELF magic only") << writeFile(m_dir, QStringLiteral("magic"),
                                                 "\x7f"
                                                 "ELF")
                                    << none;
    QTest::newRow("text file") << writeFile(m_dir, QStringLiteral("text"), "1.4.0.0\n") << none;
    QTest::newRow("empty file") << writeFile(m_dir, QStringLiteral("empty"), {}) << none;
    // A folder and a missing path must both yield no version.
    QTest::newRow("folder") << m_dir.path() << none;
    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing")) << none;
}

void tst_FileVersion::readsNote() {
    QFETCH(QString, path);
    QFETCH(std::optional<FileVersion>, expected);
    QVERIFY(sameVersion(platform::readFileVersion(path), expected));
}

QTEST_GUILESS_MAIN(tst_FileVersion)
#include "tst_FileVersion.moc"
