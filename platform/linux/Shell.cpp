#include "platform/Shell.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

#include <unistd.h>

namespace platform {

namespace {

QString iconThemeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1String("/icons/hicolor/");
}

// The escapes of a desktop entry's string values; a leading blank would be trimmed away.
QString escapedValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case '\\':
            result += QLatin1String("\\\\");
            break;
        case '\n':
            result += QLatin1String("\\n");
            break;
        case '\t':
            result += QLatin1String("\\t");
            break;
        case '\r':
            result += QLatin1String("\\r");
            break;
        case ' ':
            result += i == 0 ? QStringLiteral("\\s") : QStringLiteral(" ");
            break;
        default:
            result += c;
        }
    }
    return result;
}

// One argument of an Exec value: quoted, with the characters that are special inside quotes
// escaped, and "%" doubled so it is no field code.
QString execArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString execLine(const QString& program, const QStringList& arguments) {
    QStringList quoted{execArgument(program)};
    for (const QString& argument : arguments)
        quoted.append(execArgument(argument));
    return escapedValue(quoted.join(QLatin1Char(' ')));
}

bool failed(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

} // namespace

QString shortcutFileSuffix() {
    return QStringLiteral(".desktop");
}

QByteArray shortcutText(const ShellLink& link) {
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n");
    text += QLatin1String("Name=") + escapedValue(link.description) + QLatin1Char('\n');
    text += QLatin1String("Comment=") + escapedValue(link.description) + QLatin1Char('\n');
    text += QLatin1String("Exec=") + execLine(link.target, {}) + QLatin1Char('\n');
    text += QLatin1String("Path=") + escapedValue(link.workingDirectory) + QLatin1Char('\n');
    if (!link.icon.isEmpty())
        text += QLatin1String("Icon=") + escapedValue(link.icon) + QLatin1Char('\n');
    text += QLatin1String("Terminal=false\n");
    if (!link.categories.isEmpty())
        text += QLatin1String("Categories=") + escapedValue(link.categories) + QLatin1Char('\n');
    if (!link.actions.isEmpty()) {
        QString ids;
        for (const ShellAction& action : link.actions)
            ids += action.id + QLatin1Char(';');
        text += QLatin1String("Actions=") + ids + QLatin1Char('\n');
    }
    for (const ShellAction& action : link.actions) {
        text += QLatin1String("\n[Desktop Action ") + action.id + QLatin1String("]\n");
        text += QLatin1String("Name=") + escapedValue(action.name) + QLatin1Char('\n');
        for (auto it = action.localizedNames.cbegin(); it != action.localizedNames.cend(); ++it)
            text += QLatin1String("Name[") + it.key() + QLatin1String("]=") +
                    escapedValue(it.value()) + QLatin1Char('\n');
        text +=
            QLatin1String("Exec=") + execLine(link.target, action.arguments) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool saveShortcut(const QString& path, const ShellLink& link, QString* error) {
    const WholeFileResult written = writeWholeFile(path, shortcutText(link), ExecutablePermissions);
    if (!written.ok)
        return failed(error, QStringLiteral("Cannot write the shortcut: ") + written.error);
    return true;
}

QString installAppIcon(const QString& name, const QStringList& pictureFiles) {
    const QString themeFolder = iconThemeFolder();
    bool installed = false;
    for (const QString& picture : pictureFiles) {
        const QSize size = QImageReader(picture).size();
        QFile source(picture);
        if (!size.isValid() || size.width() != size.height() || !source.open(QIODevice::ReadOnly))
            continue;
        const QString folder = themeFolder + QStringLiteral("%1x%1/apps").arg(size.width());
        if (QDir().mkpath(folder) &&
            writeWholeFile(folder + QLatin1Char('/') + name + QLatin1String(".png"),
                           source.readAll())
                .ok)
            installed = true;
    }
    return installed ? name : QString();
}

void removeAppIcon(const QString& name) {
    const QString themeFolder = iconThemeFolder();
    const QStringList sizes =
        QDir(themeFolder).entryList({QStringLiteral("*x*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& size : sizes) {
        const QString sizeFolder = themeFolder + size;
        const QString appsFolder = sizeFolder + QLatin1String("/apps");
        if (!QFile::remove(appsFolder + QLatin1Char('/') + name + QLatin1String(".png")))
            continue;
        // The size folders went in with the icon; they go with it when nothing else is in them,
        // never through a link.
        if (!QFileInfo(sizeFolder).isSymLink() && !QFileInfo(appsFolder).isSymLink() &&
            QDir().rmdir(appsFolder))
            QDir().rmdir(sizeFolder);
    }
}

bool startDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setsid(); });
    return process.startDetached();
}

bool renameReplacing(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace platform
