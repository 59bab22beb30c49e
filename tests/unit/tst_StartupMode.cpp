/*
 * Table tests for IsUninstallMode over an argument list. Only the first argument counts. It must
 * equal /uninst exactly, apart from the case of ASCII letters, with no other prefix, suffix, blank
 * or different switch character.
 */
#include "uninstall/uUnInstall.h"

#include <QTest>

class tst_StartupMode : public QObject {
    Q_OBJECT
private slots:
    void uninstallMode_data();
    void uninstallMode();
};

void tst_StartupMode::uninstallMode_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("uninstall");

    // The rows are written as UTF-16 literals and turned into a QStringList, so non-ASCII
    // characters reach the test exactly as typed.
    const auto args = [](std::initializer_list<const char16_t*> list) {
        QStringList result;
        for (const char16_t* arg : list)
            result << QString::fromUtf16(arg);
        return result;
    };
    QTest::newRow("no argument") << QStringList() << false;
    QTest::newRow("switch") << args({u"/uninst"}) << true;
    QTest::newRow("capitals") << args({u"/UNINST"}) << true;
    QTest::newRow("mixed case") << args({u"/UnInSt"}) << true;
    // Once the first argument matches, whatever follows it has no effect.
    QTest::newRow("later arguments ignored") << args({u"/uninst", u"updateversion"}) << true;
    QTest::newRow("longer argument") << args({u"/uninstall"}) << false;
    // Arguments are not trimmed before the comparison.
    QTest::newRow("trailing blank kept") << args({u"/uninst "}) << false;
    QTest::newRow("without slash") << args({u"uninst"}) << false;
    QTest::newRow("dash") << args({u"-uninst"}) << false;
    QTest::newRow("backslash") << args({u"\\uninst"}) << false;
    QTest::newRow("empty first argument") << args({u""}) << false;
    QTest::newRow("update marker") << args({u"updateversion"}) << false;
    // The switch is recognised only in first position, so here it is ignored.
    QTest::newRow("switch second") << args({u"updateversion", u"/uninst"}) << false;
    // Only A to Z are folded: Unicode case rules would lower this to "/uninst".
    QTest::newRow("dotted capital I") << args({u"/UN\u0130NST"}) << false;
}

void tst_StartupMode::uninstallMode() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, uninstall);
    QCOMPARE(IsUninstallMode(arguments), uninstall);
}

QTEST_GUILESS_MAIN(tst_StartupMode)
#include "tst_StartupMode.moc"
