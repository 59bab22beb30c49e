/*
 * Tests for the uninstaller's file removal: desktop and menu entries, the start-menu folder,
 * registration and icons, empty-folder checks, tree deletion, private data and the self-removal of
 * the install folder. Most tests build a tree in a temporary home (TestHome) or a QTemporaryDir,
 * take a listing with fileTree, call one uninstall function and compare the new listing with the
 * expected one. In fileTree's listings, paths are relative and folders end in '/'. Data-driven
 * tests pair a _data slot with the slot that reads its rows. main doubles as a helper process:
 * given the delete-tree switch and a path, it only deletes that tree and exits, so the permission
 * test can run the deletion as another user.
 */
#include "common/Application.h"
#include "common/uPublicUnit.h"
#include "uninstall/uUnInstall.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Argument that makes main run DeleteDirectoryTree on its next argument instead of the tests; the
// permission test passes it to a copy of this program.
const char deleteTreeSwitch[] = "--delete-tree";

// Minimal desktop entry whose Exec line is given. Only Exec varies, so the link tests turn on how
// the removers read that line.
QByteArray desktopEntry(const QString& exec) {
    return "[Desktop Entry]\nType=Application\nName=QuellArdenfall\nExec=" + exec.toUtf8() + "\n";
}

} // namespace

// Each slot builds its own files, so the tests do not depend on one another's state.
class tst_UnInstallFiles : public QObject {
    Q_OBJECT
private slots:
    void links_data();
    void links();
    void startMenuFolderAndEntriesGoByName();
    void specialFileNamedLikeAnEntryIsNotRead();
    void isEmptyDirectory_data();
    void isEmptyDirectory();
    void deleteTreeNeverLeavesTheTree_data();
    void deleteTreeNeverLeavesTheTree();
    void deleteTreeOfEmptyPathDeletesNothing();
    void undeletableEntryKeepsTheFoldersAboveIt();
    void privateDataGoesNeverThroughALink_data();
    void privateDataGoesNeverThroughALink();
    void installFolderThroughALinkLosesOnlyOurFiles_data();
    void installFolderThroughALinkLosesOnlyOurFiles();
};

// Columns: the entry's path under the home, its Exec value, a regular file and a folder to create
// as possible targets, and whether the removers must delete the entry. In these rows an entry goes
// only when it sits directly in the desktop or the applications folder, ends in .desktop, and
// names an existing file called vyrn.exe in any case, in any folder.
void tst_UnInstallFiles::links_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("removed");

    // Paths relative to the home; "~/" in Exec stands for it. Our program is vyrn.exe.
    QTest::newRow("our name in another folder, other case") << "Desktop/Play.desktop"
                                                            << R"("~/My Games/VYRN.Exe" %U)"
                                                            << "My Games/VYRN.Exe"
                                                            << "" << true;
    // The target is the installed program itself. The entry goes, while the program file stays,
    // since only links are removed.
    QTest::newRow("hidden entry") << "Desktop/.play.desktop"
                                  << "~/.local/share/Quell/vyrn/vyrn.exe"
                                  << ".local/share/Quell/vyrn/vyrn.exe"
                                  << "" << true;
    QTest::newRow("menu entry") << ".local/share/applications/play.desktop"
                                << "~/Games/vyrn.exe"
                                << "Games/vyrn.exe"
                                << "" << true;
    // No target file exists, so the entry stays even though its name matches.
    QTest::newRow("target gone") << "Desktop/Old.desktop"
                                 << "~/Games/vyrn.exe"
                                 << ""
                                 << "" << false;
    // A folder named vyrn.exe is not the program; the entry stays.
    QTest::newRow("folder target") << "Desktop/Dir.desktop"
                                   << "~/Games/vyrn.exe"
                                   << ""
                                   << "Games/vyrn.exe" << false;
    QTest::newRow("other program") << "Desktop/Other.desktop"
                                   << "~/Games/other.exe"
                                   << "Games/other.exe"
                                   << "" << false;
    // The name must match as a whole, not as a prefix.
    QTest::newRow("name only begins like ours") << "Desktop/Bak.desktop"
                                                << "~/Games/vyrn.exe.bak"
                                                << "Games/vyrn.exe.bak"
                                                << "" << false;
    // Exec has no "~/" and so no folder. A file of that name exists at the home, yet the entry
    // stays, so a bare name is not looked up.
    QTest::newRow("bare name on the search path") << "Desktop/Bare.desktop"
                                                  << "vyrn.exe"
                                                  << "vyrn.exe"
                                                  << "" << false;
    // Only .desktop files count as entries.
    QTest::newRow("not a desktop entry") << "Desktop/Play.txt"
                                         << "~/Games/vyrn.exe"
                                         << "Games/vyrn.exe"
                                         << "" << false;
    // Subfolders of the desktop are not searched.
    QTest::newRow("desktop subfolder") << "Desktop/Sub/Play.desktop"
                                       << "~/Games/vyrn.exe"
                                       << "Games/vyrn.exe"
                                       << "" << false;
    // Nor are subfolders of the applications folder.
    QTest::newRow("menu subfolder") << ".local/share/applications/games/play.desktop"
                                    << "~/Games/vyrn.exe"
                                    << "Games/vyrn.exe"
                                    << "" << false;
}

void tst_UnInstallFiles::links() {
    QFETCH(QString, entry);
    QFETCH(QString, exec);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(bool, removed);

    TestHome home;
    const QString entryPath = home.file(entry);
    // QString::replace changes exec in place, turning "~/" into the home's absolute path, so the
    // entry names a real file.
    writeFile(entryPath,
              desktopEntry(exec.replace(QStringLiteral("~/"), home.path() + QLatin1Char('/'))));
    if (!file.isEmpty())
        writeFile(home.file(file));
    if (!folder.isEmpty())
        QVERIFY(QDir().mkpath(home.file(folder)));
    // Snapshot after every file is made, so the comparison below sees every change the removers
    // make.
    const QStringList before = fileTree(home.path());

    // Both removers get the installed program's path, which is never created here; matching must
    // go by name, not by this exact path.
    const QString exe = home.file(QStringLiteral(".local/share/Quell/vyrn/vyrn.exe"));
    RemoveDesktopLinks(exe);
    RemoveStartMenuLinks(exe);

    // At most the one entry disappears. Target files and folders must be left alone.
    QStringList expected = before;
    if (removed)
        expected.removeOne(entry);
    QCOMPARE(fileTree(home.path()), expected);
}

// Checks that RemoveStartMenuLinks and RemoveRegistryEntries delete by exact name. The folder
// named after Application::Title() goes whole, as do the menu registration and autostart entry
// named after it. Names that differ in case or carry a suffix stay. The icons go from each size
// folder, and size folders left empty go too: 256x256 disappears, 48x48 stays for Other.png.
void tst_UnInstallFiles::startMenuFolderAndEntriesGoByName() {
    TestHome home;
    const QString title = Application::Title();
    const QString menu = home.data() + QStringLiteral("/applications/");
    const QString autostart = home.config() + QStringLiteral("/autostart/");
    // The folder named after the title goes whole, whatever it holds.
    writeFile(menu + title + QStringLiteral("/Play.desktop"));
    writeFile(menu + title + QStringLiteral("/readme.txt"));
    writeFile(menu + title + QStringLiteral("/.hidden"));
    writeFile(menu + title + QStringLiteral("/sub/deep/notes"));
    QVERIFY(QDir().mkpath(menu + title + QStringLiteral("/empty")));
    // The registration and the autostart entry go by their name, whatever they start.
    writeFile(menu + title + QStringLiteral(".desktop"), desktopEntry(QStringLiteral("/gone")));
    writeFile(autostart + title + QStringLiteral(".desktop"),
              desktopEntry(QStringLiteral("/gone")));
    // Names that are not exactly the title stay.
    writeFile(menu + title.toLower() + QStringLiteral("/keep"));
    writeFile(menu + title + QStringLiteral(" Tools/keep"));
    writeFile(menu + title.toLower() + QStringLiteral(".desktop"));
    writeFile(autostart + title.toUpper() + QStringLiteral(".desktop"));
    writeFile(autostart + QStringLiteral("Other.desktop"));
    // The icon the installation added goes from every size, with the size folders it leaves
    // empty; another program's stays.
    const QString icons = home.data() + QStringLiteral("/icons/hicolor/");
    writeFile(icons + QStringLiteral("48x48/apps/") + title + QStringLiteral(".png"));
    writeFile(icons + QStringLiteral("256x256/apps/") + title + QStringLiteral(".png"));
    writeFile(icons + QStringLiteral("48x48/apps/Other.png"));

    const QString exe = home.file(QStringLiteral(".local/share/Quell/vyrn/vyrn.exe"));
    RemoveStartMenuLinks(exe);
    RemoveRegistryEntries();

    // The applications and autostart folders themselves stay. "tmp/" comes from the TestHome
    // setup, not from this test.
    QStringList expected{
        QStringLiteral(".config/"),
        QStringLiteral(".config/autostart/"),
        QStringLiteral(".config/autostart/") + title.toUpper() + QStringLiteral(".desktop"),
        QStringLiteral(".config/autostart/Other.desktop"),
        QStringLiteral(".local/"),
        QStringLiteral(".local/share/"),
        QStringLiteral(".local/share/icons/"),
        QStringLiteral(".local/share/icons/hicolor/"),
        QStringLiteral(".local/share/icons/hicolor/48x48/"),
        QStringLiteral(".local/share/icons/hicolor/48x48/apps/"),
        QStringLiteral(".local/share/icons/hicolor/48x48/apps/Other.png"),
        QStringLiteral(".local/share/applications/"),
        QStringLiteral(".local/share/applications/") + title + QStringLiteral(" Tools/"),
        QStringLiteral(".local/share/applications/") + title + QStringLiteral(" Tools/keep"),
        QStringLiteral(".local/share/applications/") + title.toLower() + QLatin1Char('/'),
        QStringLiteral(".local/share/applications/") + title.toLower() + QStringLiteral("/keep"),
        QStringLiteral(".local/share/applications/") + title.toLower() + QStringLiteral(".desktop"),
        QStringLiteral("tmp/"),
    };
    // fileTree's listing is compared with a sorted list.
    expected.sort();
    QCOMPARE(fileTree(home.path()), expected);

    // Nothing left to remove is no fault.
    RemoveStartMenuLinks(exe);
    RemoveRegistryEntries();
    QCOMPARE(fileTree(home.path()), expected);
}

// A FIFO named like a desktop entry must be neither read nor removed. Opening one for reading
// blocks until a writer appears.
void tst_UnInstallFiles::specialFileNamedLikeAnEntryIsNotRead() {
    // Reading a named pipe waits for a writer that never comes.
    TestHome home;
    QVERIFY(QDir().mkpath(home.desktop()));
    const QString pipe = home.desktop() + QStringLiteral("/pipe.desktop");
    // Mode 0600; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    const QString exe = home.file(QStringLiteral(".local/share/Quell/vyrn/vyrn.exe"));
    // Shared pointers keep the flag and result alive for the detached thread even if it hangs past
    // the end of this test.
    const auto done = std::make_shared<std::atomic_bool>(false);
    const auto target = std::make_shared<QString>();
    // Detached so that a hanging read cannot block the test runner; the wait below gives it five
    // seconds.
    std::thread([pipe, exe, done, target] {
        *target = GetLinkTarget(pipe);
        RemoveDesktopLinks(exe);
        *done = true;
    }).detach();
    const bool finished = QTest::qWaitFor([&] { return done->load(); }, 5000);
    // Releases a reader that hangs, so that the failure below is all that remains.
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    QVERIFY(finished);
    // GetLinkTarget yields an empty string for the pipe rather than a target.
    QCOMPARE(*target, QString());
    // RemoveDesktopLinks must not delete the pipe.
    QVERIFY(QFileInfo::exists(pipe));
}

// content codes: "-" leaves the folder uncreated, a trailing '/' makes a subfolder, "link" makes a
// dangling symlink, and any other text makes a file of that name. The rows expect a missing folder
// to count as empty and any entry, even hidden or dangling, to count as content.
void tst_UnInstallFiles::isEmptyDirectory_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("empty");

    QTest::newRow("missing folder") << "-" << true;
    QTest::newRow("empty folder") << "" << true;
    QTest::newRow("hidden file") << ".x" << false;
    QTest::newRow("empty subfolder") << "sub/" << false;
    QTest::newRow("dangling link") << "link" << false;
}

void tst_UnInstallFiles::isEmptyDirectory() {
    QFETCH(QString, content);
    QFETCH(bool, empty);

    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("f"));
    if (content != QLatin1String("-"))
        QVERIFY(QDir().mkpath(folder));
    // The link points at base/gone, which is never created, so it dangles.
    if (content == QLatin1String("link"))
        QVERIFY(QFile::link(base.filePath(QStringLiteral("gone")), folder + QStringLiteral("/l")));
    else if (content.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + content));
    else if (!content.isEmpty() && content != QLatin1String("-"))
        writeFile(folder + QLatin1Char('/') + content);

    QCOMPARE(IsEmptyDirectory(folder), empty);
}

// left lists what must remain. The tree holds a link to the outside folder, a link to a file in it
// and a dangling link. Deleting the tree removes it and all its entries without following any
// link. Calling the delete on the link removes only the link, even when the path ends in '/',
// which would otherwise resolve into the outside folder.
void tst_UnInstallFiles::deleteTreeNeverLeavesTheTree_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("left");

    const QStringList outside{QStringLiteral("outside/"), QStringLiteral("outside/.keep"),
                              QStringLiteral("outside/file"), QStringLiteral("outside/sub/"),
                              QStringLiteral("outside/sub/keep")};
    QTest::newRow("folder") << "tree" << outside;
    QTest::newRow("folder with delimiter") << "tree/" << outside;
    // Called on a link to a folder, only the link goes.
    QTest::newRow("link to folder")
        << "tree/link"
        << QStringList(outside) +
               QStringList{QStringLiteral("tree/"),          QStringLiteral("tree/.hidden"),
                           QStringLiteral("tree/a/"),        QStringLiteral("tree/a/b/"),
                           QStringLiteral("tree/a/b/c.lnk"), QStringLiteral("tree/a/d"),
                           QStringLiteral("tree/dangling"),  QStringLiteral("tree/filelink")};
    QTest::newRow("link to folder, with delimiter")
        << "tree/link/"
        << QStringList(outside) +
               QStringList{QStringLiteral("tree/"),          QStringLiteral("tree/.hidden"),
                           QStringLiteral("tree/a/"),        QStringLiteral("tree/a/b/"),
                           QStringLiteral("tree/a/b/c.lnk"), QStringLiteral("tree/a/d"),
                           QStringLiteral("tree/dangling"),  QStringLiteral("tree/filelink")};
}

void tst_UnInstallFiles::deleteTreeNeverLeavesTheTree() {
    QFETCH(QString, target);
    QFETCH(QStringList, left);

    QTemporaryDir base;
    const QDir dir(base.path());
    writeFile(dir.filePath(QStringLiteral("outside/file")));
    writeFile(dir.filePath(QStringLiteral("outside/.keep")));
    writeFile(dir.filePath(QStringLiteral("outside/sub/keep")));
    writeFile(dir.filePath(QStringLiteral("tree/.hidden")));
    writeFile(dir.filePath(QStringLiteral("tree/a/d")));
    writeFile(dir.filePath(QStringLiteral("tree/a/b/c.lnk")));
    // tree/link points at outside. Following it would delete outside's files, which every row
    // expects to stay.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")),
                        dir.filePath(QStringLiteral("tree/link"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside/file")),
                        dir.filePath(QStringLiteral("tree/filelink"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                        dir.filePath(QStringLiteral("tree/dangling"))));

    // target may end in '/'. dir.filePath keeps it, so the delimiter reaches DeleteDirectoryTree
    // unchanged.
    DeleteDirectoryTree(dir.filePath(target));

    // Sorted to match fileTree's order.
    left.sort();
    QCOMPARE(fileTree(base.path()), left);
}

void tst_UnInstallFiles::deleteTreeOfEmptyPathDeletesNothing() {
    // An empty path must not turn into the current folder.
    QTemporaryDir base;
    writeFile(base.filePath(QStringLiteral("keep")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(base.path()));
    DeleteDirectoryTree(QString());
    // Restored before comparing, so a failed comparison does not leave the working folder changed.
    QDir::setCurrent(previous);
    QCOMPARE(fileTree(base.path()), QStringList{QStringLiteral("keep")});
}

void tst_UnInstallFiles::undeletableEntryKeepsTheFoldersAboveIt() {
    // A folder without write permission keeps its entries. Root ignores permissions, so as
    // root the deletion runs in a copy of this test as the unprivileged user "nobody".
    QTemporaryDir base;
    const QDir dir(base.path());
    // open grants everyone read, write and search (0777). locked drops every write bit (0555), so
    // no one but root can remove its entries.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                      QFile::ExeOther;
    const auto locked = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                        QFile::ReadOther | QFile::ExeOther;
    writeFile(dir.filePath(QStringLiteral("tree/gone")));
    writeFile(dir.filePath(QStringLiteral("tree/mid/gone")));
    writeFile(dir.filePath(QStringLiteral("tree/mid/locked/stays")));
    writeFile(dir.filePath(QStringLiteral("tree/other/gone")));
    // base must be open too, or the other user could not reach the tree inside it.
    for (const QString& folder :
         {base.path(), dir.filePath(QStringLiteral("tree")),
          dir.filePath(QStringLiteral("tree/mid")), dir.filePath(QStringLiteral("tree/other"))})
        QVERIFY(QFile::setPermissions(folder, open));
    // The expected result: tree/gone, tree/mid/gone and all of tree/other go. stays cannot be
    // deleted, so locked, mid and tree, each still holding it, must stay.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("tree/mid/locked")), locked));

    const QString helper = dir.filePath(QStringLiteral("helper"));
    // A copy inside the open base folder, so a process running as another user can reach and run
    // it.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), helper));
    const QStringList arguments{helper, QString::fromLatin1(deleteTreeSwitch),
                                dir.filePath(QStringLiteral("tree"))};
    QProcess process;
    // An owner id of 0 means this runs as root, which would ignore the missing write bit. setpriv
    // reruns the helper under the unprivileged user and group ids and clears supplementary groups.
    if (QFileInfo(helper).ownerId() == 0)
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")} +
                          arguments);
    else
        process.start(arguments.first(), arguments.mid(1));
    // Thirty seconds for the helper; main returns 0 in helper mode once DeleteDirectoryTree
    // returns.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);

    // Gives write back so the temporary folder can remove stays when it is cleaned up.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("tree/mid/locked")), open));
    QCOMPARE(
        fileTree(base.path()),
        QStringList({QStringLiteral("helper"), QStringLiteral("tree/"), QStringLiteral("tree/mid/"),
                     QStringLiteral("tree/mid/locked/"), QStringLiteral("tree/mid/locked/stays")}));
}

// Each row puts a link at one path inside the program's private data, pointing at victim files.
// Removing private data must not follow it. An empty link means a plain run with no link.
void tst_UnInstallFiles::privateDataGoesNeverThroughALink_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::newRow("no link") << QString() << QString();
    QTest::newRow("a profile folder") << ".local/share/QuellArdenfall/QtWebEngine/quell-3"
                                      << "victim/QtWebEngine/quell";
    QTest::newRow("the program's cache folder") << ".cache/QuellArdenfall"
                                                << "victim";
    QTest::newRow("the engine's folder") << ".local/share/QuellArdenfall/QtWebEngine"
                                         << "victim/QtWebEngine";
    QTest::newRow("the background picture") << "tmp/~vyrn.png"
                                            << "victim/QtWebEngine/quell/keep";
    QTest::newRow("a lock file") << ".local/share/QuellArdenfall/quell-4.lock"
                                 << "victim/QtWebEngine/quell/keep";
}

// Files the program owns (profile folders quell and quell-2, their lock files, the cache and the
// background picture) must go, and folders they alone filled with them. Other files stay, and no
// victim file may be reached through a link.
void tst_UnInstallFiles::privateDataGoesNeverThroughALink() {
    QFETCH(QString, link);
    QFETCH(QString, target);

    TestHome home;
    const QString previousName = QCoreApplication::applicationName();
    // RemovePrivateData runs with the application name set to the title; the old name is restored
    // right after the call.
    QCoreApplication::setApplicationName(Application::Title());
    const QStringList ours{
        QStringLiteral(".local/share/QuellArdenfall/QtWebEngine/quell/Cookies"),
        QStringLiteral(".local/share/QuellArdenfall/QtWebEngine/quell-2/Local Storage/x"),
        QStringLiteral(".local/share/QuellArdenfall/quell.lock"),
        QStringLiteral(".local/share/QuellArdenfall/quell-2.lock"),
        QStringLiteral(".cache/QuellArdenfall/QtWebEngine/quell/Cache/data"),
        QStringLiteral(".cache/QuellArdenfall/QtWebEngine/quell-2/.hidden"),
        QStringLiteral("tmp/~vyrn.png")};
    const QStringList others{QStringLiteral(".local/share/QuellArdenfall/QtWebEngine/quellx/keep"),
                             QStringLiteral(".local/share/QuellArdenfall/notes.txt"),
                             QStringLiteral(".local/share/QuellArdenfall/quell-0.lock"),
                             QStringLiteral(".config/Quell/vyrn.ini"),
                             QStringLiteral("victim/QtWebEngine/quell/keep"),
                             QStringLiteral("victim/QtWebEngine/quell-2/keep")};
    for (const QString& file : ours + others) {
        // Files under the link's path are not written, since the link takes that place in the
        // tree.
        if (link.isEmpty() || !file.startsWith(link))
            writeFile(home.file(file));
    }
    if (!link.isEmpty()) {
        // The link's parent folder may not exist yet, as when the link is a profile folder.
        QDir().mkpath(QFileInfo(home.file(link)).absolutePath());
        QVERIFY(QFile::link(home.file(target), home.file(link)));
    }
    const QStringList before = fileTree(home.path());
    QStringList expected = before;
    // Owned files under the link are not in the tree, and a link named like an owned file (the
    // background picture row) stays in the expected list.
    for (const QString& file : ours) {
        if (link.isEmpty() || !file.startsWith(link))
            expected.removeOne(file);
    }
    // Folders that held only our files go with them.
    for (const char* folder : {".local/share/QuellArdenfall/QtWebEngine/quell/",
                               ".local/share/QuellArdenfall/QtWebEngine/quell-2/",
                               ".local/share/QuellArdenfall/QtWebEngine/quell-2/Local Storage/",
                               ".cache/QuellArdenfall/", ".cache/QuellArdenfall/QtWebEngine/",
                               ".cache/QuellArdenfall/QtWebEngine/quell/",
                               ".cache/QuellArdenfall/QtWebEngine/quell/Cache/",
                               ".cache/QuellArdenfall/QtWebEngine/quell-2/"}) {
        if (link.isEmpty() || !QString::fromLatin1(folder).startsWith(link))
            expected.removeOne(QString::fromLatin1(folder));
    }

    RemovePrivateData();
    QCoreApplication::setApplicationName(previousName);

    QCOMPARE(fileTree(home.path()), expected);
}

// A link replaces the install folder or one of its parents. removed lists what must vanish: the
// program's three files, and, where those left them empty, the folder and the link.
void tst_UnInstallFiles::installFolderThroughALinkLosesOnlyOurFiles_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("folder"); // where the install folder's files really are
    // Whether the program's path is built through the link (InstallFolderPath) or from the real
    // folder.
    QTest::addColumn<bool>("exeThroughLink");
    // Player files, including a nested notes/vyrn.exe and a vyrn.exe.backup, must survive. While
    // present, they keep the real folder alive.
    QTest::addColumn<bool>("playersFiles");
    QTest::addColumn<QStringList>("removed");

    // The player moved the game to another disk and linked it back.
    const QStringList ours{QStringLiteral("vyrn.exe"), QStringLiteral("vyrn.exe_update.exe"),
                           QStringLiteral("vyrn.exe.ini")};
    const auto in = [](const QString& folder, const QStringList& names) {
        QStringList paths;
        for (const QString& name : names)
            paths << folder + name;
        return paths;
    };
    // When the install folder itself is the link, the link and its emptied parent
    // .local/share/Quell go too, while the real Games folder stays.
    const QStringList linkAndQuell{QStringLiteral(".local/share/Quell/vyrn"),
                                   QStringLiteral(".local/share/Quell/")};
    QTest::newRow("install folder is a link, program as the system names it")
        << ".local/share/Quell/vyrn"
        << "Games"
        << "Games" << false << true << in(QStringLiteral("Games/"), ours) + linkAndQuell;
    QTest::newRow("install folder is a link, program through it")
        << ".local/share/Quell/vyrn"
        << "Games"
        << "Games" << true << true << in(QStringLiteral("Games/"), ours) + linkAndQuell;
    QTest::newRow("install folder under a link")
        << ".local/share/Quell"
        << "Games/Quell"
        << "Games/Quell/vyrn" << false << true << in(QStringLiteral("Games/Quell/vyrn/"), ours);
    // With no player files, the real folder Games/Quell/vyrn empties and goes, but its parent and
    // the link above it stay.
    QTest::newRow("install folder under a link, nothing else in it")
        << ".local/share/Quell"
        << "Games/Quell"
        << "Games/Quell/vyrn" << false << false
        << in(QStringLiteral("Games/Quell/vyrn/"), ours) +
               QStringList{QStringLiteral("Games/Quell/vyrn/")};
}

void tst_UnInstallFiles::installFolderThroughALinkLosesOnlyOurFiles() {
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, folder);
    QFETCH(bool, exeThroughLink);
    QFETCH(bool, playersFiles);
    QFETCH(QStringList, removed);

    TestHome home;
    QStringList names{QStringLiteral("vyrn.exe"), QStringLiteral("vyrn.exe_update.exe"),
                      QStringLiteral("vyrn.exe.ini")};
    if (playersFiles)
        names << QStringLiteral("save.dat") << QStringLiteral("mods/big.pak")
              << QStringLiteral(".hidden") << QStringLiteral("vyrn.exe.backup")
              << QStringLiteral("notes/vyrn.exe");
    for (const QString& name : names)
        writeFile(home.file(folder + QLatin1Char('/') + name));
    // Keeps a file in Games outside the install folder, which must never be touched.
    writeFile(home.file(QStringLiteral("Games/elsewhere.txt")));
    // The link's parent is made first, because QFile::link does not create folders.
    QVERIFY(QDir().mkpath(QFileInfo(home.file(link)).absolutePath()));
    QVERIFY(QFile::link(home.file(target), home.file(link)));
    QStringList expected = fileTree(home.path());
    // QVERIFY2 names any entry from the row that is not in the tree, catching a wrong row.
    for (const QString& entry : removed)
        QVERIFY2(expected.removeOne(entry), qPrintable(entry));

    const QString exe = exeThroughLink ? InstallFolderPath() + QStringLiteral("/vyrn.exe")
                                       : home.file(folder + QStringLiteral("/vyrn.exe"));
    // DeleteSelfByBatch only starts the removal, using home.temp() for its work, and must report
    // Started. The deletion finishes later, so the comparison below polls for up to twenty
    // seconds.
    QCOMPARE(DeleteSelfByBatch(exe, InstallFolderPath(), home.temp()), TSelfRemoval::Started);

    QTRY_COMPARE_WITH_TIMEOUT(fileTree(home.path()), expected, 20000);
}

// Runs the tests unless called as the delete-tree helper.
int main(int argc, char* argv[]) {
    // Checked before QCoreApplication and qExec, so the helper runs no test and returns 0 once the
    // deletion returns.
    if (argc == 3 && qstrcmp(argv[1], deleteTreeSwitch) == 0) {
        DeleteDirectoryTree(QFile::decodeName(argv[2]));
        return 0;
    }
    // QCoreApplication is needed by the event loop and timers the tests use through qWaitFor,
    // QTRY_COMPARE_WITH_TIMEOUT and QProcess.
    QCoreApplication app(argc, argv);
    tst_UnInstallFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_UnInstallFiles.moc"
