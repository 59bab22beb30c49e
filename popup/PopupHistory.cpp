#include "popup/PopupHistory.h"

#include "platform/Profile.h"

namespace {

const QString HistorySection = QStringLiteral("History");
const QString PopupListKey = QStringLiteral("PopupList");

QString entryText(qint32 popupId) {
    return QString::number(popupId) + u',';
}

QString readPopupList(const QString& iniFileName) {
    return platform::readProfileString(iniFileName, HistorySection, PopupListKey)
        .left(PopupListReadLimit);
}

} // namespace

bool PopupListContains(const QString& list, qint32 popupId) {
    // The enclosing commas match whole entries only, the first one included.
    const QString haystack = u',' + list.left(PopupListReadLimit) + u',';
    return haystack.contains(u',' + entryText(popupId));
}

QString PopupListAppend(const QString& list, qint32 popupId) {
    QString appended = list.left(PopupListReadLimit) + entryText(popupId);
    if (appended.size() > PopupListTrimLength) {
        // Drop the oldest entries; the cut usually lands inside one, whose rest goes too.
        appended.remove(0, 100);
        appended.remove(0, appended.indexOf(u',') + 1);
    }
    return appended;
}

bool IsPopupShown(const QString& iniFileName, qint32 popupId) {
    return PopupListContains(readPopupList(iniFileName), popupId);
}

void AddPopupToHistory(const QString& iniFileName, qint32 popupId) {
    // A failed write leaves the id unrecorded: the announcement comes again at the next poll.
    platform::writeProfileString(iniFileName, HistorySection, PopupListKey,
                                 PopupListAppend(readPopupList(iniFileName), popupId));
}
