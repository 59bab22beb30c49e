/*
 * Saves the downloads of one web page into the user's download folder under a free name, then
 * reports each outcome. Requested, connected to the profile's downloadRequested, picks the name,
 * reserves its path in FInProgress and accepts. Ended runs when the request finishes: it frees the
 * reservation, clears the execute bits on success and emits Finished. Tell shows the non-modal
 * message in both cases.
 */
#include "game/PageDownloads.h"

#include "common/Application.h"
#include "game/GameWindowRules.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

constexpr QFileDevice::Permissions RunBits =
    QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// The page's name for the file without any folder part; a name that would not be a file gets a
// plain one.
QString PlainFileName(const QString& suggested) {
    // fileName drops any folder part, so "../x/a.txt" becomes "a.txt"; a name that ends up empty,
    // "." or ".." falls back to "download".
    const QString name = QFileInfo(suggested).fileName().trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    return name;
}

} // namespace

TPageDownloads::TPageDownloads(QWebEnginePage* page, QWidget* window)
    : QObject(window)
    , FPage(page)
    , FWindow(window) {
    // The profile can serve other pages too, hence the page check in Requested.
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this,
            &TPageDownloads::Requested);
}

void TPageDownloads::Requested(QWebEngineDownloadRequest* download) {
    if (download->page() != FPage)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString name =
        FreeFileName(PlainFileName(download->downloadFileName()), [&](const QString& candidate) {
            const QString path = QDir(folder).filePath(candidate);
            const QFileInfo file(path);
            // A reserved path counts as taken until Ended frees it, and so does a broken symbolic
            // link, which exists() reports as absent.
            return FInProgress.contains(path) || file.exists() || file.isSymLink();
        });
    if (name.isEmpty() || !QDir().mkpath(folder)) {
        download->cancel();
        Tell(QStringLiteral("下载失败：无法在下载文件夹中保存文件。"), folder);
        emit Finished({});
        return;
    }
    const QString path = QDir(folder).filePath(name);
    // Reserving before accept means a second request for the same name, made before this file
    // appears, moves on to "name (1)".
    FInProgress.insert(path);
    download->setDownloadDirectory(folder);
    download->setDownloadFileName(name);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, download, path] { Ended(download, path); });
    download->accept();
}

void TPageDownloads::Ended(QWebEngineDownloadRequest* download, const QString& path) {
    // Acts only once the request reports itself finished.
    if (!download->isFinished())
        return;
    // Freed on failure as well, so the name can be chosen again.
    FInProgress.remove(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (download->state() != QWebEngineDownloadRequest::DownloadCompleted) {
        const QString reason = download->interruptReasonString();
        Tell(QStringLiteral("下载失败：") + QFileInfo(path).fileName() +
                 (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason),
             folder);
        emit Finished({});
        return;
    }
    // A downloaded file is never a program of its own.
    QFile::setPermissions(path, QFile::permissions(path) & ~RunBits);
    Tell(QStringLiteral("已下载：") + QFileInfo(path).fileName() + QStringLiteral("\n") +
             QDir::toNativeSeparators(folder),
         folder);
    emit Finished(path);
}

void TPageDownloads::Tell(const QString& text, const QString& folder) {
    // The game goes on while the message shows.
    auto* box = new QMessageBox(QMessageBox::Information, Application::Title(), text,
                                QMessageBox::Ok, FWindow);
    // The box is deleted on close, and it is also the lambda's context, so that connection ends
    // with it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    QPushButton* open = box->addButton(QStringLiteral("打开文件夹"), QMessageBox::ActionRole);
    box->setDefaultButton(QMessageBox::Ok);
    connect(box, &QMessageBox::buttonClicked, box, [open, folder](QAbstractButton* clicked) {
        if (clicked == open)
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
    box->show();
}
