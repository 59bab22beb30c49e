#include "platform/ProcessEnvironment.h"
#include "platform/linux/UsableHome.h"

#include <QString>

#include <cerrno>
#include <clocale>
#include <langinfo.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

QByteArray accountHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return QByteArray(found->pw_dir);
}

void takeUsableHome() {
    const QByteArray home = qgetenv("HOME");
    const QByteArray chosen = usableHome(home, accountHome());
    if (!chosen.isEmpty() && chosen != home)
        qputenv("HOME", chosen);
}

bool isUtf8Codeset(const char* codeset) {
    return codeset && (qstricmp(codeset, "UTF-8") == 0 || qstricmp(codeset, "utf8") == 0);
}

// The web engine turns the storage paths it is given into file names by the locale's
// character set; under the C locale a name with non-ASCII letters comes out empty, and the
// storage lands in the working folder. Only the character set changes: messages, numbers and
// dates stay as the user chose.
void useUtf8FileNames() {
    const char* const current = std::setlocale(LC_CTYPE, "");
    const bool utf8 = current && isUtf8Codeset(nl_langinfo(CODESET));
    std::setlocale(LC_CTYPE, "C");
    if (utf8)
        return;
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        // LC_ALL would override the character set; it stands in for every other category.
        for (const char* category :
             {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME"})
            qputenv(category, all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_CTYPE", "C.UTF-8");
}

// The folder the graphics library keeps its shader cache in, by its own rules.
QByteArray shaderCacheFolder() {
    const QByteArray explicitFolder = qgetenv("MESA_SHADER_CACHE_DIR");
    if (!explicitFolder.isEmpty())
        return explicitFolder;
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    if (!cacheHome.isEmpty())
        return cacheHome + QByteArrayLiteral("/mesa_shader_cache");
    return accountHome() + QByteArrayLiteral("/.cache/mesa_shader_cache");
}

// Free bytes on the file system of `folder`, or of the nearest folder above it that exists; none
// on a read-only one.
qint64 freeBytesAt(QByteArray folder) {
    for (;;) {
        struct statvfs status {};
        if (::statvfs(folder.constData(), &status) == 0)
            return (status.f_flag & ST_RDONLY) ? 0
                                               : qint64(status.f_bavail) * qint64(status.f_frsize);
        const qsizetype slash = folder.lastIndexOf('/');
        if ((errno != ENOENT && errno != ENOTDIR) || slash < 0 || folder == "/")
            return 0;
        folder = slash == 0 ? QByteArray("/") : folder.left(slash);
    }
}

void keepShaderCacheOffFullDisks() {
    if (qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE"))
        return;
    if (freeBytesAt(shaderCacheFolder()) < ShaderCacheMinFreeBytes) {
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
        qputenv("MESA_GLSL_CACHE_DISABLE", "true");
    }
}

} // namespace

QByteArray usableHome(const QByteArray& home, const QByteArray& accountHome) {
    const auto usable = [](const QByteArray& folder) {
        return folder.startsWith('/') && folder.count('/') != folder.size();
    };
    if (usable(home))
        return home;
    return usable(accountHome) ? accountHome : QByteArray();
}

void prepareProcessEnvironment() {
    takeUsableHome();
    useUtf8FileNames();
    keepShaderCacheOffFullDisks();
}

} // namespace platform
