#pragma once

#include <QLocale>

class QTranslator;

// Installs Qt's own translations (the texts of its message box buttons and dialogs) for
// `locale`'s languages, from the system's Qt translations folder, so a box's buttons speak the
// player's language as its text does. The translator, owned by the application; null when Qt
// has none for that language.
QTranslator* InstallQtTranslations(const QLocale& locale = QLocale::system());
