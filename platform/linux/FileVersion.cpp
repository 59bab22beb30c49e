/*
 * Reads a four-part version number stored in an ELF note inside a program file. versionNoteOffsets
 * checks the identification bytes, accepts only little-endian files, and hands the file to
 * offsetsWithClass with the 32- or 64-bit header types. offsetsWithClass walks the section header
 * table, reads each note section of at most 64 KiB, and asks versionNotesIn where the matching
 * notes' descriptors lie. The results are absolute file positions, and readFileVersion reads the
 * first one as four little-endian 16-bit numbers. Any failed check yields an empty list or no
 * version rather than an error.
 */
#include "platform/FileVersion.h"

#include <QFile>
#include <QtEndian>

#include <elf.h>

namespace platform {

namespace {

constexpr quint32 VersionNoteType = 1;
constexpr char VersionNoteName[] = "Quell"; // with its zero: 6 bytes
constexpr qint64 MaxNoteSectionSize = 64 * 1024;
// Four 16-bit numbers of two bytes each.
constexpr qint64 DescriptorSize = 8;

// Fails on a negative offset or a short read, so out can be used only when all sizeof out bytes
// arrived.
template <typename T> bool readAt(QFile& file, qint64 offset, T& out) {
    return offset >= 0 && file.seek(offset) &&
           file.read(reinterpret_cast<char*>(&out), sizeof out) == qint64(sizeof out);
}

quint32 align4(quint32 n) {
    // Rounds up to the next multiple of 4, the padding after a note's name and its descriptor: 6
    // becomes 8, and 8 stays 8.
    return (n + 3u) & ~3u;
}

// Positions, within one SHT_NOTE section's bytes, of the version notes' descriptors. A note
// running past the section ends the walk.
QList<qsizetype> versionNotesIn(const QByteArray& notes) {
    QList<qsizetype> found;
    qsizetype pos = 0;
    // Each note starts with a 12-byte header of three 32-bit little-endian words: name size,
    // descriptor size and type.
    while (pos + 12 <= notes.size()) {
        const auto* p = reinterpret_cast<const uchar*>(notes.constData() + pos);
        const quint32 nameSize = qFromLittleEndian<quint32>(p);
        const quint32 descSize = qFromLittleEndian<quint32>(p + 4);
        const quint32 type = qFromLittleEndian<quint32>(p + 8);
        const qsizetype namePos = pos + 12;
        // For the version note, a name size of 6 pads to 8 and the descriptor size is 8, so its
        // descriptor sits 20 bytes after the note start and the next note starts 28 bytes after
        // it.
        const qsizetype descPos = namePos + align4(nameSize);
        const qsizetype next = descPos + align4(descSize);
        // Sizes larger than the whole section are refused on their own, because align4 of a value
        // near 2^32 wraps to a small number and would make next look as if it fit.
        if (nameSize > quint32(notes.size()) || descSize > quint32(notes.size()) ||
            next > notes.size())
            break;
        if (type == VersionNoteType && nameSize == sizeof VersionNoteName &&
            descSize == DescriptorSize &&
            notes.mid(namePos, nameSize) == QByteArray(VersionNoteName, sizeof VersionNoteName))
            found.append(descPos);
        pos = next;
    }
    return found;
}

template <typename Ehdr, typename Shdr> QList<qint64> offsetsWithClass(QFile& file) {
    QList<qint64> offsets;
    Ehdr header{};
    // A header whose entry size differs from the struct would make every section read land in the
    // wrong place, so it yields no offsets.
    if (!readAt(file, 0, header) || header.e_shentsize != sizeof(Shdr))
        return offsets;
    // A file cut short anywhere before the end of its section table is not trusted at all.
    const quint64 tableEnd = quint64(header.e_shoff) + quint64(header.e_shnum) * sizeof(Shdr);
    // An e_shoff of 0 means the file has no section table; e_shnum is 16 bits wide, so the 64-bit
    // product cannot overflow.
    if (header.e_shoff == 0 || tableEnd > quint64(file.size()))
        return offsets;
    for (quint32 i = 0; i < header.e_shnum; ++i) {
        Shdr section{};
        if (!readAt(file, qint64(header.e_shoff) + qint64(i) * qint64(sizeof(Shdr)), section))
            return {};
        // A section that is not a note, is over the cap, or cannot be reached is skipped, and the
        // remaining sections are still searched.
        if (section.sh_type != SHT_NOTE || qint64(section.sh_size) > MaxNoteSectionSize ||
            !file.seek(qint64(section.sh_offset)))
            continue;
        const QByteArray notes = file.read(qint64(section.sh_size));
        if (notes.size() != qsizetype(section.sh_size))
            continue;
        for (const qsizetype descriptor : versionNotesIn(notes))
            offsets.append(qint64(section.sh_offset) + descriptor);
    }
    return offsets;
}

QList<qint64> versionNoteOffsets(QFile& file) {
    unsigned char ident[EI_NIDENT] = {};
    if (!readAt(file, 0, ident) || ident[EI_MAG0] != ELFMAG0 || ident[EI_MAG1] != ELFMAG1 ||
        ident[EI_MAG2] != ELFMAG2 || ident[EI_MAG3] != ELFMAG3 || ident[EI_DATA] != ELFDATA2LSB)
        return {};
    if (ident[EI_CLASS] == ELFCLASS64)
        return offsetsWithClass<Elf64_Ehdr, Elf64_Shdr>(file);
    if (ident[EI_CLASS] == ELFCLASS32)
        return offsetsWithClass<Elf32_Ehdr, Elf32_Shdr>(file);
    return {};
}

} // namespace

QList<qint64> versionNoteOffsets(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return versionNoteOffsets(file);
}

std::optional<FileVersion> readFileVersion(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<qint64> offsets = versionNoteOffsets(file);
    uchar d[DescriptorSize];
    // When several notes match, only the first is read.
    if (offsets.isEmpty() || !readAt(file, offsets.first(), d))
        return std::nullopt;
    // The four numbers are taken in order from descriptor bytes 0, 2, 4 and 6.
    return FileVersion{qFromLittleEndian<quint16>(d), qFromLittleEndian<quint16>(d + 2),
                       qFromLittleEndian<quint16>(d + 4), qFromLittleEndian<quint16>(d + 6)};
}

} // namespace platform
