/*
 * Checks isPackageCommand and packageCommand against a tree of files that root lays out in a
 * temporary folder. Each row names a path relative to that folder, and the test builds the whole
 * tree before checking the row. The rows accept the plain executable at usr/games/quell-launcher.
 * They refuse a link to it, a path with a ".." part, another name, a group-writable file, a file
 * in a folder anyone can write, a non-executable file, a folder, a missing file, a bare name and
 * an empty value. The environment variable must be believed exactly when the predicate accepts the
 * path.
 */
#include "platform/PackageCommand.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace platform;

class tst_PackageCommand : public QObject {
    Q_OBJECT
private slots:
    void onlyTheSystemsCommandIsTrusted_data();
    void onlyTheSystemsCommandIsTrusted();
};

void tst_PackageCommand::onlyTheSystemsCommandIsTrusted_data() {
    QTest::addColumn<QString>("named"); // relative to a system folder
    QTest::addColumn<bool>("trusted");
    // This is the only row expected to be trusted.
    QTest::newRow("the command") << QStringLiteral("usr/games/quell-launcher") << true;
    QTest::newRow("through a link") << QStringLiteral("link/quell-launcher") << false;
    QTest::newRow("with a relative part")
        << QStringLiteral("usr/games/../games/quell-launcher") << false;
    QTest::newRow("another program") << QStringLiteral("usr/games/other") << false;
    QTest::newRow("writable by the group") << QStringLiteral("group/quell-launcher") << false;
    QTest::newRow("in a folder anyone can write") << QStringLiteral("open/quell-launcher") << false;
    QTest::newRow("not executable") << QStringLiteral("plain/quell-launcher") << false;
    QTest::newRow("a folder") << QStringLiteral("folder/quell-launcher") << false;
    QTest::newRow("missing") << QStringLiteral("usr/bin/quell-launcher") << false;
    QTest::newRow("relative") << QStringLiteral("quell-launcher") << false;
    QTest::newRow("nothing") << QString() << false;
}

// The variable the package's command sets is believed only for a command the system owns, so a
// leaked or stale value never makes the shortcuts start something else.
void tst_PackageCommand::onlyTheSystemsCommandIsTrusted() {
    QFETCH(QString, named);
    QFETCH(bool, trusted);
    // Without root, the laid-out files would not be owned by root, and the test skips.
    if (::geteuid() != 0)
        QSKIP("the system's files are root's: only root can lay them out");
    QTemporaryDir root;
    const QDir system(root.path());
    // make writes a small shell script at the given path and sets exactly the given permissions on
    // it.
    const auto make = [&](const QString& relative, QFileDevice::Permissions permissions) {
        writeFile(system.filePath(relative), "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(system.filePath(relative), permissions));
    };
    // This is mode 0755: owner read, write and execute, and read and execute for group and others.
    const QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther;
    make(QStringLiteral("usr/games/quell-launcher"), executable);
    make(QStringLiteral("usr/games/other"), executable);
    make(QStringLiteral("group/quell-launcher"), executable | QFileDevice::WriteGroup);
    // The file itself is 0755; the next step makes its folder open gets other-write, so the
    // refusal comes from the folder.
    make(QStringLiteral("open/quell-launcher"), executable);
    QVERIFY(QFile::setPermissions(system.filePath(QStringLiteral("open")),
                                  executable | QFileDevice::WriteOther));
    // Removing the three execute bits gives 0644.
    make(QStringLiteral("plain/quell-launcher"),
         executable & ~QFileDevice::Permissions(QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                QFileDevice::ExeOther));
    // A folder takes the command's name here, so the path exists but is not a file.
    QVERIFY(system.mkpath(QStringLiteral("folder/quell-launcher")));
    QVERIFY(system.mkpath(QStringLiteral("link")));
    // The link points at the accepted command, so only the link in the path can cause the refusal.
    QVERIFY(QFile::link(system.filePath(QStringLiteral("usr/games/quell-launcher")),
                        system.filePath(QStringLiteral("link/quell-launcher"))));

    // The bare name and the empty value are passed as they are, not joined to the temporary root.
    const QString path = named.isEmpty() || named == QLatin1String("quell-launcher")
                             ? named
                             : system.filePath(named);
    QCOMPARE(isPackageCommand(path), trusted);
    // packageCommand reads QUELL_PACKAGE_COMMAND; it must return the path only for a trusted
    // command, and nothing once the variable is unset.
    qputenv("QUELL_PACKAGE_COMMAND", path.toUtf8());
    QCOMPARE(packageCommand(), trusted ? path : QString());
    qunsetenv("QUELL_PACKAGE_COMMAND");
    QCOMPARE(packageCommand(), QString());
}

QTEST_GUILESS_MAIN(tst_PackageCommand)
#include "tst_PackageCommand.moc"
