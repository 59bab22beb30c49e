#pragma once

#include <QString>

// History list rules: entries "id," in the order shown, oldest first.
inline constexpr int PopupListReadLimit = 259;
inline constexpr int PopupListTrimLength = 250;
bool PopupListContains(const QString& list, qint32 popupId);
QString PopupListAppend(const QString& list, qint32 popupId);

// The history kept as "PopupList" in the section "History" of the INI file.
bool IsPopupShown(const QString& iniFileName, qint32 popupId);
void AddPopupToHistory(const QString& iniFileName, qint32 popupId);
