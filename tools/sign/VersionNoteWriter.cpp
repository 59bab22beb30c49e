#include "tools/sign/VersionNoteWriter.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <elf.h>

namespace {

constexpr quint32 VersionNoteType = 1;
constexpr char VersionNoteName[] = "Quell";

quint32 align4(quint32 n) {
    return (n + 3u) & ~3u;
}

template <typename T> bool readAt(QFile& file, qint64 offset, T& out) {
    return file.seek(offset) &&
           file.read(reinterpret_cast<char*>(&out), sizeof out) == qint64(sizeof out);
}

// File offsets of the descriptors of every version note in the file's note sections.
template <typename Ehdr, typename Shdr> QList<qint64> versionNoteOffsets(QFile& file) {
    QList<qint64> offsets;
    Ehdr header{};
    if (!readAt(file, 0, header) || header.e_shentsize != sizeof(Shdr))
        return offsets;
    for (quint32 i = 0; i < header.e_shnum; ++i) {
        Shdr section{};
        if (!readAt(file, qint64(header.e_shoff) + qint64(i) * qint64(sizeof(Shdr)), section))
            return offsets;
        if (section.sh_type != SHT_NOTE || !file.seek(qint64(section.sh_offset)))
            continue;
        const QByteArray notes = file.read(qint64(section.sh_size));
        qsizetype pos = 0;
        while (pos + 12 <= notes.size()) {
            const auto* p = reinterpret_cast<const uchar*>(notes.constData() + pos);
            const quint32 nameSize = qFromLittleEndian<quint32>(p);
            const quint32 descSize = qFromLittleEndian<quint32>(p + 4);
            const quint32 type = qFromLittleEndian<quint32>(p + 8);
            if (nameSize > quint32(notes.size()) || descSize > quint32(notes.size()))
                break;
            const qsizetype descPos = pos + 12 + align4(nameSize);
            if (descPos + align4(descSize) > notes.size())
                break;
            if (type == VersionNoteType && descSize == 8 && nameSize == sizeof VersionNoteName &&
                notes.mid(pos + 12, nameSize) == QByteArray(VersionNoteName, nameSize))
                offsets.append(qint64(section.sh_offset) + descPos);
            pos = descPos + align4(descSize);
        }
    }
    return offsets;
}

} // namespace

bool writeFileVersion(const QString& path, const platform::FileVersion& version, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    unsigned char ident[EI_NIDENT] = {};
    if (!readAt(file, 0, ident) || memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB) {
        *error = QStringLiteral("%1 is not a little-endian ELF file").arg(path);
        return false;
    }
    const QList<qint64> offsets = ident[EI_CLASS] == ELFCLASS64
                                      ? versionNoteOffsets<Elf64_Ehdr, Elf64_Shdr>(file)
                                      : versionNoteOffsets<Elf32_Ehdr, Elf32_Shdr>(file);
    if (offsets.size() != 1) {
        *error = QStringLiteral("%1 has %2 version notes, not one").arg(path).arg(offsets.size());
        return false;
    }
    uchar numbers[8];
    qToLittleEndian<quint16>(version.major, numbers);
    qToLittleEndian<quint16>(version.minor, numbers + 2);
    qToLittleEndian<quint16>(version.release, numbers + 4);
    qToLittleEndian<quint16>(version.build, numbers + 6);
    if (!file.seek(offsets.first()) ||
        file.write(reinterpret_cast<const char*>(numbers), sizeof numbers) != sizeof numbers ||
        !file.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
