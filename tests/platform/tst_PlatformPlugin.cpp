#include "platform/Desktop.h"

#include <QTest>

class tst_PlatformPlugin : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void windowPlacement_data();
    void windowPlacement();
};

void tst_PlatformPlugin::choice_data() {
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<bool>("xDisplayReachable");
    QTest::addColumn<QByteArray>("plugin");
    QTest::newRow("Wayland session with XWayland") << QByteArray() << true << QByteArray("xcb");
    QTest::newRow("no X display: Qt's choice") << QByteArray() << false << QByteArray();
    QTest::newRow("the user's choice stays") << QByteArray("wayland") << true << QByteArray();
    QTest::newRow("the user's choice of X11 stays") << QByteArray("xcb") << false << QByteArray();
}

void tst_PlatformPlugin::choice() {
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(bool, xDisplayReachable);
    QFETCH(QByteArray, plugin);
    QCOMPARE(platform::preferredPlatformPlugin(qpaPlatform, xDisplayReachable), plugin);
}

void tst_PlatformPlugin::windowPlacement_data() {
    QTest::addColumn<QString>("platformName");
    QTest::addColumn<bool>("waylandSession");
    QTest::addColumn<bool>("places");
    QTest::newRow("X11 desktop") << "xcb" << false << true;
    QTest::newRow("XWayland in a Wayland session") << "xcb" << true << false;
    QTest::newRow("Wayland") << "wayland" << true << false;
    QTest::newRow("Wayland with EGL named") << "wayland-egl" << true << false;
    QTest::newRow("Windows") << "windows" << false << true;
}

void tst_PlatformPlugin::windowPlacement() {
    QFETCH(QString, platformName);
    QFETCH(bool, waylandSession);
    QFETCH(bool, places);
    QCOMPARE(platform::placesTopLevelWindows(platformName, waylandSession), places);
}

QTEST_GUILESS_MAIN(tst_PlatformPlugin)
#include "tst_PlatformPlugin.moc"
