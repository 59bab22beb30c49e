#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

// What the game window remembers between starts: in one file of the launcher's own beside the
// announcement history, read when the game window opens and written whole on every change.

enum class TWindowShow { Maximized, Restored, FullScreen };

struct TGameSettings {
    int ZoomPercent = 100;
    bool Muted = false;
    TWindowShow Show = TWindowShow::Maximized;
    // The window's place in its last state; empty when never left anywhere (the first start).
    QRect Place;

    bool operator==(const TGameSettings& other) const {
        return ZoomPercent == other.ZoomPercent && Muted == other.Muted && Show == other.Show &&
               Place == other.Place;
    }
    bool operator!=(const TGameSettings& other) const { return !(*this == other); }
};

// The settings in `bytes`; a field that is missing, of the wrong kind or out of range takes its
// default, and anything that is not a settings object gives all the defaults.
TGameSettings ParseGameSettings(const QByteArray& bytes);
QByteArray GameSettingsText(const TGameSettings& settings);

// The settings file: "game.json" beside the announcement history INI.
QString GameSettingsFileName();
// The settings in the file at `path`; the defaults when it is missing, unreadable or broken.
TGameSettings LoadGameSettings(const QString& path);
// Replaces the file at `path` whole; false, leaving it as it was, when that fails.
bool SaveGameSettings(const QString& path, const TGameSettings& settings);
