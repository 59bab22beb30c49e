/*
 * Rewrites an executable's version note in place: it looks up the note's offset, encodes the four
 * numbers as 16-bit little-endian values and writes those eight bytes over the note, leaving every
 * other byte of the file as it was.
 */
#include "tools/sign/VersionNoteWriter.h"

#include "platform/ErrorText.h"

#include <QFile>
#include <QList>
#include <QtEndian>

bool writeFileVersion(const QString& path, const platform::FileVersion& version, QString* error) {
    const QList<qint64> offsets = platform::versionNoteOffsets(path);
    // No note and two or more notes are both refused, since only a single offset says where to
    // write.
    if (offsets.size() != 1)
        return platform::failed(
            error,
            QStringLiteral("%1 has %2 version notes, not one").arg(path).arg(offsets.size()));
    QFile file(path);
    uchar numbers[8];
    qToLittleEndian<quint16>(version.major, numbers);
    qToLittleEndian<quint16>(version.minor, numbers + 2);
    qToLittleEndian<quint16>(version.release, numbers + 4);
    qToLittleEndian<quint16>(version.build, numbers + 6);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offsets.first()) ||
        file.write(reinterpret_cast<const char*>(numbers), sizeof numbers) != sizeof numbers ||
        !file.flush())
        return platform::failed(
            error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}
