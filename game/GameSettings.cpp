/*
 * Converts the game window's settings to and from a small JSON object with zoom, muted, window and
 * place keys. Parsing keeps the default of a fresh TGameSettings for each key that is missing, of
 * the wrong type or out of range, so a damaged file loses only its bad fields. Writing emits every
 * field except an empty place. The file sits beside the INI file and is read only within the size
 * cap.
 */
#include "game/GameSettings.h"

#include "common/uPublicUnit.h"
#include "game/GameWindowRules.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Larger than any real settings file: a bigger one is not read at all.
constexpr qint64 MaxSettingsBytes = 64 * 1024;
// Window coordinates beyond this are no screen's.
constexpr int MaxCoordinate = 1 << 20;

const QLatin1String ZoomKey("zoom");
const QLatin1String MutedKey("muted");
const QLatin1String WindowKey("window");
const QLatin1String PlaceKey("place");

struct TShowName {
    TWindowShow show;
    QLatin1String name;
};
// One table serves both the reader and the writer, so every name written is one the reader
// accepts.
const TShowName ShowNames[] = {{TWindowShow::Maximized, QLatin1String("maximized")},
                               {TWindowShow::Restored, QLatin1String("restored")},
                               {TWindowShow::FullScreen, QLatin1String("fullscreen")}};

bool IsWholeNumber(const QJsonValue& value, int min, int max) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Whole numbers are checked by a round trip through qint64: 2.5 truncates to 2 and fails, and
    // the range test follows.
    return number == static_cast<double>(static_cast<qint64>(number)) && number >= min &&
           number <= max;
}

QRect ParsePlace(const QJsonValue& value) {
    const QJsonArray numbers = value.toArray();
    if (numbers.size() != 4)
        return {};
    for (int i = 0; i < 4; ++i) {
        // Entries 0 and 1 are x and y, each within MaxCoordinate either way; 2 and 3 are width and
        // height, at least 1, so a parsed place is never empty.
        const bool size = i >= 2;
        if (!IsWholeNumber(numbers[i], size ? 1 : -MaxCoordinate, MaxCoordinate))
            return {};
    }
    return QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
}

} // namespace

TGameSettings ParseGameSettings(const QByteArray& bytes) {
    TGameSettings settings;
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    const QJsonValue zoom = object.value(ZoomKey);
    // The range test comes before toInt, so a fractional or huge value never converts; a whole
    // number not among ZoomSteps is ignored as well.
    if (IsWholeNumber(zoom, 0, 1000) && ZoomSteps().contains(zoom.toInt()))
        settings.ZoomPercent = zoom.toInt();
    const QJsonValue muted = object.value(MutedKey);
    if (muted.isBool())
        settings.Muted = muted.toBool();
    const QString window = object.value(WindowKey).toString();
    // A value that is not a string reads as empty and, like an unknown name, matches no entry, so
    // the default show state stays.
    for (const TShowName& show : ShowNames) {
        if (window == show.name)
            settings.Show = show.show;
    }
    // Any flaw in the array gives an empty rectangle, which the writer then leaves out.
    settings.Place = ParsePlace(object.value(PlaceKey));
    return settings;
}

QByteArray GameSettingsText(const TGameSettings& settings) {
    QJsonObject object;
    object.insert(ZoomKey, settings.ZoomPercent);
    object.insert(MutedKey, settings.Muted);
    for (const TShowName& show : ShowNames) {
        if (settings.Show == show.show)
            object.insert(WindowKey, show.name);
    }
    // An empty place is left out rather than written as zeros, which the reader's minimum size of
    // 1 would reject anyway.
    if (!settings.Place.isEmpty()) {
        const QRect& place = settings.Place;
        object.insert(PlaceKey, QJsonArray{place.x(), place.y(), place.width(), place.height()});
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString GameSettingsFileName() {
    // game.json sits in the INI file's folder; GetIniFileName also creates that folder and its
    // parent when they are missing.
    return QFileInfo(GetIniFileName()).dir().filePath(QStringLiteral("game.json"));
}

TGameSettings LoadGameSettings(const QString& path) {
    QByteArray bytes;
    // Any outcome of the read other than Read gives the default settings.
    if (platform::readRegularFile(path, &bytes, MaxSettingsBytes) != platform::FileRead::Read)
        return {};
    return ParseGameSettings(bytes);
}

bool SaveGameSettings(const QString& path, const TGameSettings& settings) {
    // Success is taken from the write result's ok field alone.
    return platform::writeWholeFile(path, GameSettingsText(settings)).ok;
}
