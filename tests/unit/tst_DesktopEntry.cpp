/*
 * Tests the Linux desktop-entry helpers. execProgram takes the program path out of an Exec value.
 * desktopEntryProgram finds the Exec key of the [Desktop Entry] group in a file's bytes and passes
 * it through execProgram. shortcutText writes a shortcut file. Exec rows are written as values
 * stand in the file, so the string escapes of the Desktop Entry format are undone before the Exec
 * quoting. The last test feeds targets and texts carrying line breaks, group headers and keys
 * through shortcutText and reads the result back, so writing and reading must agree.
 */
#include "platform/Shell.h"
#include "platform/linux/DesktopEntry.h"

#include <QTest>

class tst_DesktopEntry : public QObject {
    Q_OBJECT
private slots:
    void execProgram_data();
    void execProgram();
    void entryProgram_data();
    void entryProgram();
    void shortcutsWeWriteReadBack_data();
    void shortcutsWeWriteReadBack();
};

void tst_DesktopEntry::execProgram_data() {
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("program");

    // Values as written in the file: string escapes first, then the quoting of Exec.
    QTest::newRow("bare path, arguments dropped") << R"(/opt/q/vyrn.exe --flag %U)"
                                                  << "/opt/q/vyrn.exe";
    // A quoted path keeps its blanks, and anything after the closing quote is dropped.
    QTest::newRow("quoted path with blanks") << R"("/home/u/my games/vyrn.exe" %f)"
                                             << "/home/u/my games/vyrn.exe";
    QTest::newRow("leading blanks") << "  \t/a/vyrn.exe"
                                    << "/a/vyrn.exe";
    QTest::newRow("escaped quote, backslash, dollar, backtick")
        << R"("/a/b\\"c\\\\d\\$e\\`f/vyrn.exe")"
        << R"(/a/b"c\d$e`f/vyrn.exe)";
    // \" is no string escape, so it reaches the Exec quoting unchanged and becomes a quote.
    QTest::newRow("quote escaped only once") << R"("/a/b\"c/vyrn.exe")"
                                             << R"(/a/b"c/vyrn.exe)";
    // \\x becomes \x after string escapes. \x is not an escape inside Exec quotes, so its
    // backslash is kept.
    QTest::newRow("other escapes inside quotes kept") << R"("/a/\\x/vyrn.exe")"
                                                      << R"(/a/\x/vyrn.exe)";
    QTest::newRow("quotes joined to text") << R"(/a/"b c"/vyrn.exe)"
                                           << "/a/b c/vyrn.exe";
    // \s turns into a blank at the string-escape step, and that unquoted blank then ends the
    // program.
    QTest::newRow("escaped blank still separates") << R"(/a/my\sgame/vyrn.exe)"
                                                   << "/a/my";
    // %% stands for one literal percent sign.
    QTest::newRow("literal percent") << R"(/a/100%%/vyrn.exe)"
                                     << "/a/100%/vyrn.exe";
    // A quote that is never closed yields an empty result, not a partial path.
    QTest::newRow("unterminated quote") << R"("/a/vyrn.exe)"
                                        << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks only") << "   "
                                 << "";
    // A bare name comes back as it is, without any search along a path.
    QTest::newRow("bare name") << "vyrn.exe"
                               << "vyrn.exe";
}

void tst_DesktopEntry::execProgram() {
    QFETCH(QString, exec);
    QFETCH(QString, program);
    QCOMPARE(platform::execProgram(exec), program);
}

void tst_DesktopEntry::entryProgram_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("program");

    QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=/a/vyrn.exe\n")
                           << "/a/vyrn.exe";
    // Comment lines, CR LF endings and blanks around the key and value are all ignored.
    QTest::newRow("CR LF, comments, blanks round the key")
        << QByteArray("# c\r\n[Desktop Entry]\r\n# Exec=/no\r\nExec = /a/vyrn.exe \r\n")
        << "/a/vyrn.exe";
    QTest::newRow("first Exec wins")
        << QByteArray("[Desktop Entry]\nExec=/a/vyrn.exe\nExec=/b/other\n") << "/a/vyrn.exe";
    // Exec[de] and TryExec are other keys and must not be taken for Exec.
    QTest::newRow("localised and similar keys ignored")
        << QByteArray("[Desktop Entry]\nExec[de]=/de/vyrn.exe\nTryExec=/t/vyrn.exe\n"
                      "Exec=/a/vyrn.exe\n")
        << "/a/vyrn.exe";
    // Only Exec inside [Desktop Entry] counts; the one in an action group is ignored.
    QTest::newRow("only in an action group")
        << QByteArray("[Desktop Entry]\nName=x\n[Desktop Action go]\nExec=/a/vyrn.exe\n") << "";
    // A key before any group header belongs to no group.
    QTest::newRow("before any group") << QByteArray("Exec=/a/vyrn.exe\n[Desktop Entry]\n") << "";
    QTest::newRow("UTF-8 path") << QByteArray("[Desktop Entry]\nExec=\"/游戏/vyrn.exe\"\n")
                                << QStringLiteral("/游戏/vyrn.exe");
    // Twelve bytes with embedded zero bytes, given by length so the zeros stay in.
    QTest::newRow("binary junk") << QByteArray("\x00\xff[Desktop\x00\n=\n", 12) << "";
    QTest::newRow("empty file") << QByteArray() << "";
}

void tst_DesktopEntry::entryProgram() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, program);
    QCOMPARE(platform::desktopEntryProgram(entry), program);
}

void tst_DesktopEntry::shortcutsWeWriteReadBack_data() {
    QTest::addColumn<QString>("target");

    QTest::newRow("plain") << "/home/u/.local/share/Quell/vyrn/vyrn.exe";
    QTest::newRow("blanks") << "/home/u/my  games/vyrn.exe";
    QTest::newRow("quotes and shell characters") << R"(/h/"a" 'b' $c `d` \e %f %%g/vyrn.exe)";
    QTest::newRow("control characters") << "/h/a\nb\tc\rd/vyrn.exe";
    QTest::newRow("group and key text") << "/h/x\n[Desktop Entry]\nExec=/evil/vyrn.exe";
    QTest::newRow("field codes") << "/x/100%/%f %u/vyrn.exe";
    QTest::newRow("backslashes") << R"(/x/a\b\\c\/vyrn.exe)";
    QTest::newRow("non-ASCII") << QStringLiteral("/h/游戏 ünï/vyrn.exe");
}

void tst_DesktopEntry::shortcutsWeWriteReadBack() {
    QFETCH(QString, target);
    // The other values and an action's texts try to add keys and groups of their own.
    platform::ShellLink link{
        target, QStringLiteral("/x/a\nIcon=evil/"), QStringLiteral("T"), {}, {}, {}};
    // The action repeats the target, so the text holds two Exec lines. Its other texts put a group
    // header, an Exec key and an Icon key after line breaks.
    link.actions = {{QStringLiteral("remove"),
                     QStringLiteral("R\n[Desktop Entry]\nExec=/bin/evil"),
                     {{QStringLiteral("zh"), QStringLiteral("\nIcon=evil")}},
                     {target}}};
    const QByteArray text = platform::shortcutText(link);
    // Reading back must give the exact target, so every escape shortcutText writes is one that
    // execProgram undoes.
    QCOMPARE(platform::desktopEntryProgram(text), target);
    // One Exec for the entry and one for the action; an injected Exec line would raise the count.
    QCOMPARE(text.count("\nExec="), 2);
    // Exactly one group header follows a line break, so an injected header would raise the count.
    QCOMPARE(text.count("\n["), 1);
    // No Icon= follows a line break, so neither injected Icon text became a key of its own.
    QVERIFY(!text.contains("\nIcon="));
}

QTEST_APPLESS_MAIN(tst_DesktopEntry)
#include "tst_DesktopEntry.moc"
