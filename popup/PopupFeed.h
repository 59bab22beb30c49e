#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The announcement chosen by a poll.
struct TPopupData {
    QString PopupUrl;
    qint32 PopupId = 0;
    qint32 PopupDelay = 0;
    qint32 PopupWidth = 0;
    qint32 PopupHeight = 0;
};

void ClearPopupData(TPopupData& data);

// Picks at most one announcement out of a feed document (bytes, so that its own encoding
// declaration holds); `isShown` is the history test. False when nothing is chosen or the
// document cannot be read; `data` is then not meaningful.
bool SelectPopup(const QByteArray& xml, const QDateTime& now,
                 const std::function<bool(qint32)>& isShown, TPopupData& data);

inline constexpr int PopupReadTimeoutMs = 10000;
inline constexpr qint64 PopupFeedMaxBytes = 1024 * 1024;
// However the answer trickles in, the poll is free again after this.
inline constexpr int PopupRequestTimeoutMs = 20000;

// The feed for the current login state from the announcement service, or nothing: no request
// while the user or the server is unknown, and every failure ends quietly.
std::optional<QByteArray> RequestPopupFeed(int readTimeoutMs = PopupReadTimeoutMs,
                                           qint64 maxBytes = PopupFeedMaxBytes,
                                           int totalTimeoutMs = PopupRequestTimeoutMs);

// The announcement page: the feed's url with the login query glued on.
QString PopupPageUrl(const QString& popupUrl, const QString& userName, const QString& serverId);
