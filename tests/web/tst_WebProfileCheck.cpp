/*
 * Checks that taking the instance slot prunes the set-aside profile folders of the first web
 * profile root, keeping only the two newest. Set-aside folders are named with a damaged suffix, a
 * date and an optional within-day number. Names that differ from that pattern survive, as do plain
 * files and symbolic links. Nothing reached through a link is removed, even when it sits inside a
 * folder that is deleted.
 */
#include "web/InstanceSlot.h"
#include "web/WebProfileCheck.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace web;

class tst_WebProfileCheck : public QObject {
    Q_OBJECT
private slots:
    void startKeepsTheNewestTwoSetAsideProfiles();
};

void tst_WebProfileCheck::startKeepsTheNewestTwoSetAsideProfiles() {
    TestHome home;
    const OwnFolder root = webProfileRoots().constFirst();
    const QDir profiles(root.base + QLatin1Char('/') + root.relative);
    QVERIFY(QDir().mkpath(profiles.path()));
    // 2026-01-01-9 is older than 2026-01-01-10, although '9' sorts after '10' as text.
    const QStringList older{
        QStringLiteral("quell.damaged-2025-12-31-10"),
        QStringLiteral("quell.damaged-2026-01-01-9"),
    };
    // Newest first: the number counts within a day, numerically.
    const QStringList newest{
        QStringLiteral("quell.damaged-2026-03-05"),
        QStringLiteral("quell.damaged-2026-01-01-10"),
    };
    // Each of these names differs from the pattern in one way: no damaged suffix, another
    // instance's prefix, a trailing extension, or a two-digit year.
    const QStringList others{
        QStringLiteral("quell"),
        QStringLiteral("quell-2.damaged-2020-01-01"), // another instance's
        QStringLiteral("quell.damaged-2020-01-01.bak"),
        QStringLiteral("quell.damaged-20-01-01"),
    };
    for (const QString& name : older + newest + others)
        writeFile(profiles.filePath(name + QStringLiteral("/Preferences")), "{}");
    // A plain file with a matching name stays, though its date would place it among the old ones.
    writeFile(profiles.filePath(QStringLiteral("quell.damaged-2026-01-01-2")), "a file");
    // A link named as an old one, and what it points to, are not ours to remove.
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(QStringLiteral("kept")), "kept");
    QVERIFY(QFile::link(elsewhere.path(),
                        profiles.filePath(QStringLiteral("quell.damaged-2019-01-01"))));
    const QString linkedOld = profiles.filePath(older.first() + QStringLiteral("/linked"));
    // The link sits inside a folder that is deleted. Removing that folder must not follow the link
    // into the temporary directory.
    QVERIFY(QFile::link(elsewhere.path(), linkedOld));

    // Taking the slot is what runs the pruning. Every assertion below follows from this one call.
    takeInstanceSlot(std::chrono::milliseconds(0));
    QCOMPARE(instanceSlot(), 1);

    for (const QString& name : older)
        QVERIFY2(!QFileInfo::exists(profiles.filePath(name)), qPrintable(name));
    for (const QString& name : newest + others)
        QVERIFY2(QFileInfo(profiles.filePath(name + QStringLiteral("/Preferences"))).isFile(),
                 qPrintable(name));
    QVERIFY(QFileInfo(profiles.filePath(QStringLiteral("quell.damaged-2026-01-01-2"))).isFile());
    // The link named as an old profile is still a link, and the file behind both links still holds
    // its text.
    QVERIFY(QFileInfo(profiles.filePath(QStringLiteral("quell.damaged-2019-01-01"))).isSymLink());
    QCOMPARE(readFile(elsewhere.filePath(QStringLiteral("kept"))), QByteArray("kept"));
}

QTEST_GUILESS_MAIN(tst_WebProfileCheck)
#include "tst_WebProfileCheck.moc"
