#include "platform/FileVersion.h"

#include <QFile>
#include <QtEndian>

#include <elf.h>

namespace platform {

namespace {

constexpr quint32 VersionNoteType = 1;
constexpr char VersionNoteName[] = "Quell"; // with its zero: 6 bytes
constexpr qint64 MaxNoteSectionSize = 64 * 1024;

template <typename T> bool readAt(QFile& file, qint64 offset, T& out) {
    return offset >= 0 && file.seek(offset) &&
           file.read(reinterpret_cast<char*>(&out), sizeof out) == qint64(sizeof out);
}

quint32 align4(quint32 n) {
    return (n + 3u) & ~3u;
}

// Walks the notes of one SHT_NOTE section's bytes.
std::optional<FileVersion> findVersionNote(const QByteArray& notes) {
    qsizetype pos = 0;
    while (pos + 12 <= notes.size()) {
        const auto* p = reinterpret_cast<const uchar*>(notes.constData() + pos);
        const quint32 nameSize = qFromLittleEndian<quint32>(p);
        const quint32 descSize = qFromLittleEndian<quint32>(p + 4);
        const quint32 type = qFromLittleEndian<quint32>(p + 8);
        const qsizetype namePos = pos + 12;
        const qsizetype descPos = namePos + align4(nameSize);
        const qsizetype next = descPos + align4(descSize);
        if (nameSize > quint32(notes.size()) || descSize > quint32(notes.size()) ||
            next > notes.size())
            return std::nullopt;
        if (type == VersionNoteType && nameSize == sizeof VersionNoteName && descSize == 8 &&
            notes.mid(namePos, nameSize) == QByteArray(VersionNoteName, sizeof VersionNoteName)) {
            const auto* d = reinterpret_cast<const uchar*>(notes.constData() + descPos);
            return FileVersion{qFromLittleEndian<quint16>(d), qFromLittleEndian<quint16>(d + 2),
                               qFromLittleEndian<quint16>(d + 4),
                               qFromLittleEndian<quint16>(d + 6)};
        }
        pos = next;
    }
    return std::nullopt;
}

template <typename Ehdr, typename Shdr> std::optional<FileVersion> readWithClass(QFile& file) {
    Ehdr header{};
    if (!readAt(file, 0, header) || header.e_shentsize != sizeof(Shdr))
        return std::nullopt;
    // A file cut short anywhere before the end of its section table is not trusted at all.
    const quint64 tableEnd = quint64(header.e_shoff) + quint64(header.e_shnum) * sizeof(Shdr);
    if (header.e_shoff == 0 || tableEnd > quint64(file.size()))
        return std::nullopt;
    for (quint32 i = 0; i < header.e_shnum; ++i) {
        Shdr section{};
        if (!readAt(file, qint64(header.e_shoff) + qint64(i) * qint64(sizeof(Shdr)), section))
            return std::nullopt;
        if (section.sh_type != SHT_NOTE || qint64(section.sh_size) > MaxNoteSectionSize)
            continue;
        if (!file.seek(qint64(section.sh_offset)))
            continue;
        const QByteArray notes = file.read(qint64(section.sh_size));
        if (notes.size() != qsizetype(section.sh_size))
            continue;
        if (auto version = findVersionNote(notes))
            return version;
    }
    return std::nullopt;
}

} // namespace

std::optional<FileVersion> readFileVersion(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    unsigned char ident[EI_NIDENT] = {};
    if (!readAt(file, 0, ident) || ident[EI_MAG0] != ELFMAG0 || ident[EI_MAG1] != ELFMAG1 ||
        ident[EI_MAG2] != ELFMAG2 || ident[EI_MAG3] != ELFMAG3 || ident[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64)
        return readWithClass<Elf64_Ehdr, Elf64_Shdr>(file);
    if (ident[EI_CLASS] == ELFCLASS32)
        return readWithClass<Elf32_Ehdr, Elf32_Shdr>(file);
    return std::nullopt;
}

} // namespace platform
