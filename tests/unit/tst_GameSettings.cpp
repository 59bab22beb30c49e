/*
 * Tests the game settings file. ParseGameSettings turns JSON bytes into TGameSettings, judging
 * each field on its own. It keeps a valid field and uses the default for one that is missing, of
 * the wrong type or out of range. As the rows show, the defaults are zoom 100, not muted,
 * maximized and an empty place. SaveGameSettings and LoadGameSettings must round-trip every window
 * state. Loading gives defaults for a missing file, a folder, a named pipe or an oversized file.
 * The settings file sits next to the INI file without changing its bytes.
 */
#include "common/uPublicUnit.h"
#include "game/GameSettings.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

class tst_GameSettings : public QObject {
    Q_OBJECT
private slots:
    void parsesWhatItCan_data();
    void parsesWhatItCan();
    void roundTrip();
    void unreadableFilesGiveDefaults_data();
    void unreadableFilesGiveDefaults();
    void besideTheHistoryWhichKeepsItsBytes();
};

void tst_GameSettings::parsesWhatItCan_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<TWindowShow>("show");
    QTest::addColumn<QRect>("place");
    const auto maximized = TWindowShow::Maximized;
    // The default row: every other row differs from it only in the fields it sets correctly.
    QTest::newRow("empty") << QByteArray() << 100 << false << maximized << QRect();
    QTest::newRow("garbage") << QByteArray("\x00\xff{zoom:") << 100 << false << maximized
                             << QRect();
    // A top-level array gives all defaults, even though its values would be valid as fields.
    QTest::newRow("not an object")
        << QByteArray("[125, true]") << 100 << false << maximized << QRect();
    // Place keeps negative coordinates, as for a window on a screen left of the primary one.
    QTest::newRow("all of it") << QByteArray(R"({"zoom": 125, "muted": true, "window": "restored",
                          "place": [-1200, 40, 1026, 717]})")
                               << 125 << true << TWindowShow::Restored
                               << QRect(-1200, 40, 1026, 717);
    QTest::newRow("full screen") << QByteArray(R"({"window": "fullscreen"})") << 100 << false
                                 << TWindowShow::FullScreen << QRect();
    // 120 is within range but not an accepted zoom step, so only zoom falls back and muted is
    // still read.
    QTest::newRow("zoom between steps")
        << QByteArray(R"({"zoom": 120, "muted": true})") << 100 << true << maximized << QRect();
    // An out-of-range zoom resets zoom alone; the window state beside it is still taken.
    QTest::newRow("zoom out of range") << QByteArray(R"({"zoom": 100000, "window": "restored"})")
                                       << 100 << false << TWindowShow::Restored << QRect();
    QTest::newRow("zoom as text") << QByteArray(R"({"zoom": "150"})") << 100 << false << maximized
                                  << QRect();
    // A fractional zoom is rejected rather than rounded to 110.
    QTest::newRow("zoom fraction")
        << QByteArray(R"({"zoom": 110.5})") << 100 << false << maximized << QRect();
    // 1 is not a JSON boolean, so muted stays false, while zoom 80 in the same object is accepted.
    QTest::newRow("muted as a number")
        << QByteArray(R"({"muted": 1, "zoom": 80})") << 80 << false << maximized << QRect();
    // Only the three states used in roundTrip are known; anything else falls back to maximized.
    QTest::newRow("unknown window state")
        << QByteArray(R"({"window": "minimized"})") << 100 << false << maximized << QRect();
    // Place needs exactly four numbers.
    QTest::newRow("place of three numbers")
        << QByteArray(R"({"place": [1, 2, 3]})") << 100 << false << maximized << QRect();
    // A rectangle with no width is rejected whole.
    QTest::newRow("place with no width")
        << QByteArray(R"({"place": [1, 2, 0, 700]})") << 100 << false << maximized << QRect();
    // 1e12 is far beyond any int coordinate, so the place is dropped.
    QTest::newRow("place far off any screen")
        << QByteArray(R"({"place": [1e12, 2, 1026, 717]})") << 100 << false << maximized << QRect();
    QTest::newRow("place of text")
        << QByteArray(R"({"place": ["1", "2", "3", "4"]})") << 100 << false << maximized << QRect();
}

void tst_GameSettings::parsesWhatItCan() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, zoom);
    QFETCH(bool, muted);
    QFETCH(TWindowShow, show);
    QFETCH(QRect, place);
    const TGameSettings settings = ParseGameSettings(bytes);
    QCOMPARE(settings.ZoomPercent, zoom);
    QCOMPARE(settings.Muted, muted);
    QCOMPARE(settings.Show, show);
    QCOMPARE(settings.Place, place);
}

void tst_GameSettings::roundTrip() {
    TestHome home;
    const QString path = home.file(QStringLiteral("game.json"));
    // Each window state is saved and loaded back equal, together with zoom 67 and a place partly
    // above the top of the screen at y -5.
    for (const TWindowShow show :
         {TWindowShow::Maximized, TWindowShow::Restored, TWindowShow::FullScreen}) {
        TGameSettings settings;
        settings.ZoomPercent = 67;
        settings.Muted = true;
        settings.Show = show;
        settings.Place = QRect(1930, -5, 1026, 717);
        QVERIFY(SaveGameSettings(path, settings));
        QCOMPARE(LoadGameSettings(path), settings);
    }
    // Defaults round-trip too, overwriting the file from the loop.
    QVERIFY(SaveGameSettings(path, TGameSettings()));
    QCOMPARE(LoadGameSettings(path), TGameSettings());
}

void tst_GameSettings::unreadableFilesGiveDefaults_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("a folder in its place") << QStringLiteral("folder");
    QTest::newRow("a named pipe in its place") << QStringLiteral("pipe");
    QTest::newRow("larger than any settings") << QStringLiteral("large");
}

void tst_GameSettings::unreadableFilesGiveDefaults() {
    QFETCH(QString, kind);
    TestHome home;
    const QString path = home.file(QStringLiteral("game.json"));
    // This JSON is valid, so in the large row the 1 MiB of blanks keeps it valid JSON. Defaults
    // there show the size limit at work rather than a parse failure.
    const QByteArray valid = R"({"zoom": 150, "muted": true})";
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("pipe"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("large"))
        writeFile(path, valid + QByteArray(1024 * 1024, ' '));
    QCOMPARE(LoadGameSettings(path), TGameSettings());
}

void tst_GameSettings::besideTheHistoryWhichKeepsItsBytes() {
    TestHome home;
    const QString ini = GetIniFileName();
    // CR LF line ends, so the later byte comparison catches any rewrite or line-end change.
    const QByteArray history = "[History]\r\nPopupList=3,5,\r\n";
    writeFile(ini, history);
    const QString path = GameSettingsFileName();
    // The settings file sits in the same folder as the INI file.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(ini).absolutePath());
    TGameSettings settings;
    settings.ZoomPercent = 125;
    QVERIFY(SaveGameSettings(path, settings));
    QCOMPARE(LoadGameSettings(path).ZoomPercent, 125);
    // Saving the settings leaves the INI file's bytes exactly as written.
    QCOMPARE(readFile(ini), history);
}

QTEST_GUILESS_MAIN(tst_GameSettings)
#include "tst_GameSettings.moc"
