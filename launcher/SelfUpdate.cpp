#include "launcher/SelfUpdate.h"

#include "common/HostSettings.h"

#include "launcher/VersionCompare.h"
#include "platform/FileVersion.h"
#include "platform/Folders.h"
#include "platform/HttpClient.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "platform/Signature.h"
#include "platform/WholeFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookieJar>
#include <QThread>

#include <stdexcept>
#include <tuple>

namespace {

const QString UpdateSuffix = QStringLiteral("_update.exe");
const QString UpdateArgument = QStringLiteral("updateversion");

// The download server's file name "Quell《Ardenfall》快速登陆器.exe", as UTF-8 percent-encoded
// with lower-case digits.
constexpr char UpdateExecutablePath[] =
    "/Quell/vyrn/Quell%e3%80%8aArdenfall%e3%80%8b%e5%bf%ab%e9%80%9f%e7%99%bb%e9%99%86%e5%99%a8.exe";

// A request to the download server, as the update check makes both of its own; `cookies` carries
// what the first answer set into the second request.
platform::HttpRequest downloadServerRequest(const QUrl& url, int idleTimeoutMs, int timeoutMs,
                                            qint64 maxBytes, QNetworkCookieJar& cookies) {
    platform::HttpRequest request;
    request.url = url;
    request.headers = {{"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
                       {"Accept", "text/html, */*"}};
    request.transferTimeoutMs = idleTimeoutMs;
    request.totalTimeoutMs = timeoutMs;
    request.maxBytes = maxBytes;
    request.cookieJar = &cookies;
    return request;
}

[[noreturn]] void cannotCreate(const QString& path, const QString& why) {
    throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                 .arg(QDir::toNativeSeparators(path), why)
                                 .toStdString());
}

// The remote version from the version file's body, through a copy beside the executable read
// with the profile rules, deleted right after. Where the copy cannot be written (a read-only or
// full disk) the body is read as it is: the copy is no concern of the player's.
QString remoteVersion(const QString& exeName, const QByteArray& body) {
    const QString copy = exeName + QLatin1String(".ini");
    if (!platform::writeWholeFile(copy, body).ok)
        return platform::profileValue(body, QStringLiteral("version"),
                                      QStringLiteral("currentversion"));
    const QString version = platform::readProfileString(copy, QStringLiteral("version"),
                                                        QStringLiteral("currentversion"));
    QFile::remove(copy);
    return version;
}

// What the player is told when the download server's certificate is refused: a network error
// the player can do nothing about would hide that the server is not the one it claims to be.
QString certificateMessage(platform::CertificateProblem problem) {
    return QStringLiteral("无法验证更新服务器的身份（") +
           platform::certificateProblemText(problem) + QStringLiteral("），本次未更新。");
}

enum class TDownload { Done, NetworkFailed, CertificateRefused, DiskFull };

// Why `file` failed: the network, or a full disk. Throws when it could not be written for
// another reason.
TDownload failureOf(const platform::WholeFile& file) {
    switch (file.failure()) {
    case platform::WriteFailure::None:
        return TDownload::NetworkFailed;
    case platform::WriteFailure::DiskFull:
        return TDownload::DiskFull;
    default:
        cannotCreate(file.path(), file.errorString());
    }
}

// Streams the executable into `file`, which keeps it under its private name. A refused
// certificate's cause goes to `certificate`.
TDownload download(const TUpdateCheck& check, QNetworkCookieJar& cookies, platform::WholeFile& file,
                   platform::CertificateProblem& certificate) {
    platform::HttpRequest request = downloadServerRequest(
        UpdateExecutableUrl(check.DownloadHost), check.Limits.DownloadIdleTimeoutMs,
        check.Limits.DownloadTimeoutMs, check.Limits.DownloadMaxBytes, cookies);
    request.sink = &file;
    const platform::HttpResponse response = platform::httpGet(request);
    if (response.ok)
        return TDownload::Done;
    if (response.certificateProblem) {
        certificate = *response.certificateProblem;
        return TDownload::CertificateRefused;
    }
    return failureOf(file);
}

// After a download failed verification nothing is fetched again on the same day, whatever
// version the version file names next: the server would most likely hand out the same file, and
// a text that changes on every start must not cost a large download and two messages each time.
QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

// The file holds the rejected version's text and the day, one a line; the day decides.
bool wasRejectedToday(const TUpdateCheck& check) {
    if (check.RejectedFile.isEmpty())
        return false;
    QFile file(check.RejectedFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.read(1024).split('\n');
    return lines.size() >= 2 && QString::fromUtf8(lines[1]) == today();
}

void rememberRejected(const TUpdateCheck& check, const QString& version) {
    if (check.RejectedFile.isEmpty())
        return;
    QDir().mkpath(QFileInfo(check.RejectedFile).absolutePath());
    platform::writeWholeFile(check.RejectedFile, version.toUtf8() + '\n' + today().toUtf8() + '\n');
}

auto versionKey(const platform::FileVersion& v) {
    return std::make_tuple(v.major, v.minor, v.release, v.build);
}

} // namespace

QString GetFileVersionStr() {
    const auto version = platform::readFileVersion(platform::executablePath());
    if (!version)
        return QStringLiteral("0.0.0.0");
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version->major)
        .arg(version->minor)
        .arg(version->release)
        .arg(version->build);
}

QUrl VersionFileUrl(const QString& downloadHost) {
    return HostSettings::Address(HostSettings::Origin(downloadHost), "/Quell/vyrn/app.ini");
}

QUrl UpdateExecutableUrl(const QString& downloadHost) {
    return HostSettings::Address(HostSettings::Origin(downloadHost), UpdateExecutablePath);
}

bool IsTrustedUpdate(const QString& exeName, const QString& update) {
    const auto runningSigner = platform::verifiedSigner(exeName);
    if (!runningSigner || platform::verifiedSigner(update) != runningSigner)
        return false;
    const auto running = platform::readFileVersion(exeName);
    const auto offered = platform::readFileVersion(update);
    return running && offered && versionKey(*offered) > versionKey(*running);
}

TUpdateOutcome CheckForUpdate(const TUpdateCheck& check) {
    QNetworkCookieJar cookies;
    const platform::HttpResponse versionFile = platform::httpGet(downloadServerRequest(
        VersionFileUrl(check.DownloadHost), check.Limits.VersionFileTimeoutMs,
        check.Limits.VersionFileTimeoutMs, check.Limits.VersionFileMaxBytes, cookies));
    if (!versionFile.ok) {
        if (versionFile.certificateProblem)
            check.ShowMessage(certificateMessage(*versionFile.certificateProblem));
        return TUpdateOutcome::NoVersionFile;
    }

    const QString remote = remoteVersion(check.ExeName, versionFile.body);
    if (!IsNewerVersion(check.LocalVersion, remote))
        return TUpdateOutcome::UpToDate;

    if (wasRejectedToday(check))
        return TUpdateOutcome::RejectedToday;

    check.ShowMessage(QStringLiteral("检测到最新版本") + remote +
                      QStringLiteral("，正在为您更新，请稍候！"));
    check.ReleasePopupManager();

    // The download stays private and cannot be run until it has passed verification, so a
    // crash on the way leaves no program beside the launcher.
    const QString update = check.ExeName + UpdateSuffix;
    platform::WholeFile file(update);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.open(QIODevice::WriteOnly))
        cannotCreate(update, file.errorString());
    platform::CertificateProblem certificate{};
    TDownload downloaded = download(check, cookies, file, certificate);
    if (downloaded == TDownload::Done) {
        // Besides our signature, the file's own version must be newer: an older build published
        // under a newer version number would otherwise be installed again on every start.
        if (!IsTrustedUpdate(check.ExeName, file.writtenPath())) {
            rememberRejected(check, remote);
            check.ShowMessage(QStringLiteral("更新文件未能通过校验，本次未更新。"));
            return TUpdateOutcome::Rejected;
        }
        file.setPermissions(platform::ExecutablePermissions);
        if (!file.commit())
            downloaded = failureOf(file);
    }
    switch (downloaded) {
    case TDownload::Done:
        break;
    case TDownload::CertificateRefused:
        check.ShowMessage(certificateMessage(certificate));
        return TUpdateOutcome::DownloadFailed;
    case TDownload::DiskFull:
        check.ShowMessage(QStringLiteral("磁盘空间不足，无法下载更新！"));
        return TUpdateOutcome::DownloadFailed;
    case TDownload::NetworkFailed:
        check.ShowMessage(QStringLiteral("网络出错!"));
        return TUpdateOutcome::DownloadFailed;
    }

    check.StartProcess(update, {UpdateArgument});
    check.EndLauncher();
    return TUpdateOutcome::Started;
}

bool EndsCreationSequence(TUpdateOutcome outcome) {
    return outcome == TUpdateOutcome::NoVersionFile || outcome == TUpdateOutcome::DownloadFailed;
}

bool IsStartedByUpdate(const QStringList& arguments) {
    return arguments.value(1) == UpdateArgument;
}

TUpdateCompletion CompleteUpdate(const QStringList& arguments, const QString& exeName,
                                 const TUpdateCompletionTiming& timing) {
    if (!IsStartedByUpdate(arguments))
        return TUpdateCompletion::NotStartedByUpdate;
    QThread::msleep(timing.StartDelayMs);
    if (!exeName.endsWith(UpdateSuffix))
        return TUpdateCompletion::NotAnUpdateFile;
    const QString old = exeName.chopped(UpdateSuffix.size());
    if (QFileInfo(old).fileName().isEmpty())
        return TUpdateCompletion::NotAnUpdateFile;
    // The old process keeps its own file alive while it runs, so one rename replaces the old
    // name at once; retrying covers a folder that is briefly busy.
    for (int attempt = 1; attempt <= timing.RenameAttempts; ++attempt) {
        if (platform::renameReplacing(exeName, old))
            return TUpdateCompletion::Renamed;
        if (attempt < timing.RenameAttempts)
            QThread::msleep(timing.RetryPauseMs);
    }
    return TUpdateCompletion::RenameFailed;
}
