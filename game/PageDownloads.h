#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWidget;

// The files one page downloads: saved into the player's download folder under the name the page
// gives, never over another file, never made executable and never opened; once one is there a
// message names it and offers to open its folder. Other pages' downloads are left alone.
class TPageDownloads : public QObject {
    Q_OBJECT
public:
    // Messages are owned by `window`.
    TPageDownloads(QWebEnginePage* page, QWidget* window);

signals:
    // A download of the page ended: its file, or an empty path when it failed.
    void Finished(const QString& path);

private:
    void Requested(QWebEngineDownloadRequest* download);
    void Ended(QWebEngineDownloadRequest* download, const QString& path);
    void Tell(const QString& text, const QString& folder);

    QWebEnginePage* const FPage;
    QWidget* const FWindow;
    // Files being written: taken, though not on the disk yet.
    QSet<QString> FInProgress;
};
