/*
 * Tests prepareProcessEnvironment and usableHome. It covers the home folder falling back to the
 * account's when HOME is unset or unusable, the locale being made UTF-8 for file names, and the
 * Mesa shader cache being turned off only when the cache folder's disk lacks room. Every test that
 * changes variables first creates a SavedEnvironment, whose destructor puts the listed variables
 * back. That way no row's settings reach the next row or the next test.
 */
#include "platform/ProcessEnvironment.h"
#include "platform/linux/UsableHome.h"

#include "tests/support/TestHome.h"
#include "tests/support/TestMount.h"

#include <QStandardPaths>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

#include <memory>

using namespace platform;

namespace {

// These are all the variables the tests read or change. SavedEnvironment matches its saved values
// to names by their position in this array.
const char* const Variables[] = {"HOME",
                                 "XDG_CONFIG_HOME",
                                 "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME",
                                 "LANG",
                                 "LC_ALL",
                                 "LC_CTYPE",
                                 "LC_MESSAGES",
                                 "MESA_SHADER_CACHE_DIR",
                                 "MESA_SHADER_CACHE_DISABLE",
                                 "MESA_GLSL_CACHE_DISABLE"};

// Puts every variable the preparation reads or sets back as it was.
class SavedEnvironment {
public:
    // An unset variable is recorded as a null QByteArray, which the destructor turns back into an
    // unset.
    SavedEnvironment() {
        for (const char* name : Variables)
            m_values.append(qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }
    ~SavedEnvironment() {
        for (qsizetype i = 0; i < m_values.size(); ++i) {
            if (m_values[i].isNull())
                qunsetenv(Variables[i]);
            else
                qputenv(Variables[i], m_values[i]);
        }
    }

private:
    QList<QByteArray> m_values;
};

// This is the home folder from the password entry of the real user id, or empty when there is no
// entry.
QByteArray accountHome() {
    const passwd* entry = getpwuid(getuid());
    return entry ? QByteArray(entry->pw_dir) : QByteArray();
}

} // namespace

class tst_ProcessEnvironment : public QObject {
    Q_OBJECT
private slots:
    void usableHomeChoice_data();
    void usableHomeChoice();
    void homeComesFromTheAccountWhenUnset();
    void fileNamesAreUtf8_data();
    void fileNamesAreUtf8();
    void shaderCacheOffOnlyWithoutRoom_data();
    void shaderCacheOffOnlyWithoutRoom();
};

void tst_ProcessEnvironment::usableHomeChoice_data() {
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QByteArray>("expected");
    // A HOME that is absolute and not the root folder is kept; "/" or a relative value like "home"
    // falls back to the account's "/home/b".
    QTest::newRow("set") << QByteArray("/home/a") << QByteArray("/home/b") << QByteArray("/home/a");
    QTest::newRow("unset") << QByteArray() << QByteArray("/home/b") << QByteArray("/home/b");
    QTest::newRow("root folder") << QByteArray("/") << QByteArray("/home/b")
                                 << QByteArray("/home/b");
    QTest::newRow("relative") << QByteArray("home") << QByteArray("/home/b")
                              << QByteArray("/home/b");
    // With HOME unset and the account's home being "//", neither is usable and the result is
    // empty.
    QTest::newRow("neither") << QByteArray() << QByteArray("//") << QByteArray();
}

void tst_ProcessEnvironment::usableHomeChoice() {
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, expected);
    QCOMPARE(usableHome(home, account), expected);
}

void tst_ProcessEnvironment::homeComesFromTheAccountWhenUnset() {
    const SavedEnvironment saved;
    // HOME and the XDG folders are cleared, so QStandardPaths has only what the preparation sets
    // to go on.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qunsetenv(name);
    const QByteArray account = accountHome();
    // A size under 2 rules out both an empty home and "/".
    if (account.size() < 2)
        QSKIP("this account has no home folder of its own");

    prepareProcessEnvironment();
    QCOMPARE(qgetenv("HOME"), account);
    // The config, data and desktop locations must all lie under the account's home.
    for (auto location : {QStandardPaths::GenericConfigLocation,
                          QStandardPaths::GenericDataLocation, QStandardPaths::DesktopLocation})
        QVERIFY2(QStandardPaths::writableLocation(location).startsWith(QString::fromUtf8(account)),
                 qPrintable(QStandardPaths::writableLocation(location)));
}

void tst_ProcessEnvironment::fileNamesAreUtf8_data() {
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("all");
    QTest::addColumn<QByteArray>("ctype");
    QTest::addColumn<QByteArray>("messages");
    // LANG=C gets LC_CTYPE set to C.UTF-8, while messages stay as LANG leaves them.
    QTest::newRow("LANG=C") << QByteArray("C") << QByteArray() << QByteArray("C.UTF-8")
                            << QByteArray();
    // LC_ALL=C is removed; its C moves to LC_MESSAGES and LC_CTYPE becomes C.UTF-8.
    QTest::newRow("LC_ALL=C") << QByteArray("C.UTF-8") << QByteArray("C") << QByteArray("C.UTF-8")
                              << QByteArray("C");
    QTest::newRow("UTF-8 already")
        << QByteArray("C.UTF-8") << QByteArray() << QByteArray() << QByteArray();
}

void tst_ProcessEnvironment::fileNamesAreUtf8() {
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, ctype);
    QFETCH(QByteArray, messages);
    const SavedEnvironment saved;
    // The LC_ variables are cleared so that only the row's values are in play.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES"})
        qunsetenv(name);
    qputenv("LANG", lang);
    if (!all.isEmpty())
        qputenv("LC_ALL", all);

    prepareProcessEnvironment();
    // LC_ALL is empty after preparation in every row.
    QCOMPARE(qgetenv("LC_ALL"), QByteArray());
    QCOMPARE(qgetenv("LC_CTYPE"), ctype);
    QCOMPARE(qgetenv("LC_MESSAGES"), messages);
}

void tst_ProcessEnvironment::shaderCacheOffOnlyWithoutRoom_data() {
    QTest::addColumn<qint64>("leaveBytes");
    QTest::addColumn<bool>("disabled");
    QTest::newRow("no room") << qint64(0) << true;
    QTest::newRow("a few KB") << qint64(8192) << true;
    // A leaveBytes of -1 means the disk is not filled at all.
    QTest::newRow("room") << qint64(-1) << false;
}

void tst_ProcessEnvironment::shaderCacheOffOnlyWithoutRoom() {
    QFETCH(qint64, leaveBytes);
    QFETCH(bool, disabled);
    const SavedEnvironment saved;
    TestHome home;
    qunsetenv("MESA_SHADER_CACHE_DIR");
    qunsetenv("MESA_SHADER_CACHE_DISABLE");
    QString why;
    // The cache disk is twice ShaderCacheMinFreeBytes, so unfilled it keeps more than that free,
    // while the rows with 0 or 8192 bytes left must disable the cache.
    const auto disk = TestMount::smallDisk(home.file(QStringLiteral(".cache")),
                                           2 * ShaderCacheMinFreeBytes, &why);
    if (!disk)
        QSKIP(qPrintable(why));
    if (leaveBytes >= 0)
        QVERIFY(disk->fill(leaveBytes));

    prepareProcessEnvironment();
    // The cache counts as disabled only when the variable is exactly "true".
    QCOMPARE(qgetenv("MESA_SHADER_CACHE_DISABLE") == "true", disabled);
}

QTEST_GUILESS_MAIN(tst_ProcessEnvironment)
#include "tst_ProcessEnvironment.moc"
